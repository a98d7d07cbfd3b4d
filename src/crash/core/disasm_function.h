// The function parser: code areas, calls, jumps, case tables and exception frames of one
// function, found by following its code from the entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crash/core/x86_instruction.h"

namespace vt::crash {

struct CodeArea {
  uint64_t start = 0, end = 0;  // end: the address after the area
  bool endsInReturn = false;
  bool endsInJump = false;
  bool endsInNoReturnCall = false;
  bool caseTable = false;       // a data block: a case jump table
  bool exceptionTable = false;  // a data block: a class-filtered exception table
  RegisterState registers;      // the state at the area's start
};

struct BranchRecord {
  bool isCall = false;
  uint64_t codeAddress = 0, next = 0, target = 0;
  bool relative = false;
  uint64_t operandAddress = 0, pointerCell = 0;
};

struct CaseTable {
  uint64_t address = 0;
  std::vector<uint64_t> entries;
};

struct ExceptionHandler {
  uint64_t exceptionClass = 0, handler = 0;
};

struct ExceptionFrame {
  enum Kind { kFrame, kExcept, kFinally, kOnException } kind = kFrame;
  uint64_t handler = 0;                   // the frame's handler or the handler body
  uint64_t table = 0;                     // kOnException: the table's address
  std::vector<ExceptionHandler> classes;  // kOnException: class and handler pairs
  uint64_t elseHandler = 0;               // kOnException: the code after the table
};

struct FunctionInfo {
  bool valid = false;
  uint64_t entry = 0;
  uint64_t lastCodeAddress = 0;
  uint64_t size = 0;
  uint64_t errorAddress = 0;
  uint32_t errorCode = 0;
  std::string errorText;
  std::vector<CodeArea> areas;      // in address order; data blocks included
  std::vector<BranchRecord> calls;  // calls, and jumps that leave the function
  std::vector<BranchRecord> jumps;  // jumps within the function
  std::vector<CaseTable> caseTables;
  std::vector<ExceptionFrame> exceptionFrames;
  bool patchable = false;
};

// Addresses of the run-time routines whose calls and jumps the parser understands; 0 = none.
// This program has none of them; 32-bit code built by the original run-time does.
struct RuntimeRoutines {
  uint64_t handleAnyException = 0;
  uint64_t handleFinally = 0;
  uint64_t handleOnException = 0;
  uint64_t handleAutoException = 0;  // the safecall handler
  uint64_t terminate = 0;            // the run-time's termination routine
  uint64_t cxxThrow = 0;             // "_CxxThrowException"
};

struct ParserEnvironment {
  // The symbol that starts exactly at an address; empty when none.
  std::function<std::string(uint64_t)> symbol;
  // The imported name bound to a pointer cell; empty when none.
  std::function<std::string(uint64_t)> importCell;
  RuntimeRoutines runtime;
};

inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorInvalidData = 13;

// Names of the routines that do not return on this platform.
bool IsNoReturnName(const std::string& name);

class FunctionParser {
 public:
  FunctionParser(const MemoryReader& memory, X86Mode mode, ParserEnvironment environment = {});

  FunctionInfo Analyse(uint64_t entry) const;

  const MemoryReader& memory() const { return memory_; }
  X86Mode mode() const { return mode_; }
  const ParserEnvironment& environment() const { return env_; }
  // The name of a call or jump target: its symbol, or the import its cell is bound to.
  std::string TargetName(uint64_t target) const;

 private:
  const MemoryReader& memory_;
  X86Mode mode_;
  ParserEnvironment env_;
};

}  // namespace vt::crash
