// The typed settings, by kind: each X(Name) becomes a getter Name() and a setter SetName().
#pragma once

// Lists the setting names as X-macros, grouped by value kind and access, so that one entry
// generates its accessors. TIQESettings passes each list a macro that pastes the name into the
// method declarations and, outside the narrow list, also turns it into the string key for the
// property calls. The spelling of such an entry is therefore its lookup key, and changing it asks
// for a different stored value. A name may stand in one list only, since a second entry would
// declare the same getter again.
#define VT_QE_BOOL_SETTINGS(X)                                                                     \
  X(AutoSave)                                                                                      \
  X(AutoSaveIfNotSent) X(AutoSend) X(AutoSendBox) X(AutoClip) X(PauseThreads) X(PlWaitBox)         \
      X(AutoContinue) X(SendBtnVis) X(SaveBtnVis) X(PrintBtnVis) X(ShowBtnVis) X(ContinueBtnVis)   \
          X(RestartBtnVis) X(CloseBtnVis) X(AutoShowBugRep) X(UglyBtns) X(SendInBackgr) X(FogBugz) \
              X(BugZilla) X(Mantis) X(UploadViaHttp) X(HttpSsl) X(MailAsSmtpServer)                \
                  X(MailAsSmtpClient) X(SmtpSsl) X(SmtpTls) X(MailViaMapi) X(MailViaMailto)        \
                      X(AttachBugRep) X(AttachBugRepFile) X(DelBugRepFile) X(ScrShotAppOnly)       \
                          X(AppendBugReps) X(NoDupExcepts) X(NoDupFreezes) X(ListThreads)          \
                              X(CpuRegs) X(StackDump) X(ShowDisAsm) X(HideUglyItems)               \
                                  X(ShowRelAddrs) X(ShowRelLines) X(FormatDisAsm) X(WindowsLogo)   \
                                      X(F1NoBugRep) X(F1NoScrShot) X(F1NoSuspend) X(F1NoHandlers)  \
                                          X(F2NoBugRep) X(F2NoScrShot) X(F2NoSuspend)              \
                                              X(F2NoHandlers) X(GnNoBugRep) X(GnNoScrShot)         \
                                                  X(GnNoSuspend) X(GnNoHandlers)

// HttpPort, for example, gives HttpPort(), which returns ReadIntProperty("HttpPort"), and
// SetHttpPort(v). Each row but the last needs its closing backslash, and a // comment between rows
// would swallow those after it.
#define VT_QE_INT_SETTINGS(X)                                                           \
  X(AutoRestart)                                                                        \
  X(AutoClose) X(AutoDelay) X(FocusedBtn) X(HttpPort) X(ScrShotDepth) X(BugRepFileSize) \
      X(DupExceptDef) X(DupFreezeDef) X(LimitDisAsm) X(F1ShowCfg) X(F2ShowCfg) X(GnShowCfg)

// These getters return text with the report variables already expanded, FrozenMsg excepted, so
// handing a getter's result back to its setter can store the values in place of the variables. The
// generated setters drop the bool result; call WriteTextProperty directly where a failed write
// matters.
#define VT_QE_TEXT_SETTINGS(X)                                                                    \
  X(SendAssis)                                                                                    \
  X(SaveAssis) X(PrintAssis) X(MailAddr) X(HttpAccount) X(HttpPassword) X(BugTrAccount)           \
      X(BugTrPassword) X(BugTrProject) X(BugTrArea) X(BugTrAssignTo) X(SmtpAccount)               \
          X(SmtpPassword) X(MailFrom) X(BugRepSendAs) X(BugRepZip) X(ScrShotSendAs) X(ScrShotZip) \
              X(BugRepFile) X(TitleBar) X(ExceptMsg) X(FrozenMsg) X(SendBtnTxt) X(SaveBtnTxt)     \
                  X(PrintBtnTxt) X(ShowBtnTxt) X(ContinueBtnTxt) X(RestartBtnTxt) X(CloseBtnTxt)  \
                      X(OkBtnTxt) X(DetailsBtnTxt) X(PlWaitTitle) X(PlWaitText) X(BugTrTitle)     \
                          X(BugTrDescr) X(MailSubj) X(MailBody) X(SendBoxTitle) X(PrepAttMsg)     \
                              X(MxLookMsg) X(ConnMsg) X(SendMailMsg) X(FieldMsg) X(SendAttMsg)    \
                                  X(SendFinalMsg) X(SendFailMsg) X(F1Classes) X(F2Classes)        \
                                      X(F1Assis) X(F2Assis) X(GnAssis)

// Read and written as 8-bit text. (SmtpServer and SmtpPort are written out in full: the
// environment can replace them.)
#define VT_QE_NARROW_TEXT_SETTINGS(X) X(HttpServer)

// Read only: the module's own flags.
#define VT_QE_MODULE_BOOL_SETTINGS(X) X(Enabled) X(CheckFreeze) X(ReportLeaks)
// An entry here gets no SetName(), so code that tries to assign it that way does not compile.
#define VT_QE_MODULE_INT_SETTINGS(X) X(FreezeTimeout)
