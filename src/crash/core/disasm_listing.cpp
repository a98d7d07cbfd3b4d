/*
 * Turns a parsed function into a text listing. ParseFunctionListing runs the parser, and a
 * Composer then walks the areas in address order, decoding code again from memory and printing
 * tables from the parsed records. Its constructor gathers the labelled addresses first, so that
 * references to code further down come out as labels too. Cut then shortens the result around the
 * exception line, whose index CodeLines reports.
 */
#include "crash/core/disasm_listing.h"

#include <set>
#include <vector>

#include "crash/core/x86_text.h"
#include "crash/core/x86_text_internal.h"

namespace vt::crash {
namespace {

using x86text::Hex;

const char kSeparator[] = "; ---------------------------------------------------------";
const char kInternalError[] =
    "Internal error in ParseFunction while composing the disassembling string...  :-(";

int Digits(uint64_t n) {
  int d = 1;
  while (n >= 10) n /= 10, ++d;
  return d;
}

class Composer {
 public:
  Composer(const FunctionParser& parser, const FunctionInfo& info, const ListingOptions& options)
      : parser_(parser), info_(info), options_(options), digits_(AddressDigits(parser.mode())) {
    labels_.insert(info.entry);
    for (auto& jump : info.jumps) labels_.insert(jump.target);
    for (auto& table : info.caseTables) labels_.insert(table.entries.begin(), table.entries.end());
    for (auto& frame : info.exceptionFrames) {
      if (frame.handler) labels_.insert(frame.handler);
      for (auto& handler : frame.classes) labels_.insert(handler.handler);
      if (frame.elseHandler) labels_.insert(frame.elseHandler);
    }
    SetLineColumn();
  }

  // The lines of the listing; false when an area cannot be decoded again.
  bool Compose(std::vector<std::string>& lines, size_t& exceptionLine) {
    std::string name =
        parser_.environment().symbol ? parser_.environment().symbol(info_.entry) : "";
    lines.push_back(name.empty() ? "sub_" + Hex(info_.entry, digits_) : "public " + name);
    // 0 stands for no exception line, as index 0 is the header.
    exceptionLine = 0;
    for (auto& area : info_.areas) {
      if (area.caseTable) {
        CaseLines(area, lines);
      } else if (area.exceptionTable) {
        ExceptionLines(area, lines);
      } else if (!CodeLines(area, lines, exceptionLine)) {
        return false;
      }
    }
    return true;
  }

 private:
  std::string Label(uint64_t address) const { return "loc_" + Hex(address, digits_); }

  void SetLineColumn() {
    if (!options_.lineOf) return;
    int last = options_.lineOf(info_.lastCodeAddress);
    if (last > 0) {
      lineWidth_ = Digits(uint64_t(last));
    } else if (options_.exceptionAddress) {
      int line = options_.lineOf(options_.exceptionAddress);
      if (line > 0) lineWidth_ = Digits(uint64_t(line) * 10);
    }
  }

  std::string LineColumn(uint64_t address) const {
    int line = options_.lineOf(address);
    std::string text = line > 0 ? std::to_string(line) : "";
    return std::string(size_t(lineWidth_) - std::min(text.size(), size_t(lineWidth_)), ' ') + text +
           " ";
  }

  // The callbacks capture this, so the returned options must not outlive the Composer.
  TextOptions Text() const {
    TextOptions text;
    text.label = [this](uint64_t target) {
      if (labels_.count(target)) return Label(target);
      return parser_.TargetName(target);
    };
    text.symbol = [this](uint64_t target) {
      return labels_.count(target) ? std::string() : parser_.TargetName(target);
    };
    return text;
  }

  bool CodeLines(const CodeArea& area, std::vector<std::string>& lines, size_t& exceptionLine) {
    TextOptions text = Text();
    for (uint64_t at = area.start; at < area.end;) {
      if (labels_.count(at))
        lines.push_back(Label(at) + ":" + (at == info_.entry && options_.entryKnown ? "  ; function entry point" : ""));
      // The bytes are read anew, so an area that parsed before can fail here if they have changed.
      auto ins = DecodeInstruction(parser_.memory(), at, parser_.mode());
      if (!ins.valid) return false;
      std::string line = FormatInstruction(parser_.memory(), ins, text);
      // Inserted behind the marker's place, so '>' lands in the same column with or without line
      // numbers: with 8 address digits the positions are 11 and 9.
      if (lineWidth_) line.insert(size_t(digits_) + 3, LineColumn(at));
      uint64_t e = options_.exceptionAddress;
      // The address may point into the middle of an instruction, hence the range test.
      if (e && e >= at && e < ins.next) {
        line[size_t(digits_) + 1] = '>';
        exceptionLine = lines.size();
      }
      lines.push_back(line);
      at = ins.next;
    }
    if (area.endsInJump || area.endsInReturn) {
      lines.push_back(kSeparator);
      lines.push_back("");
    }
    return true;
  }

  // The area itself holds no entries; its table is found by the start address they share.
  void CaseLines(const CodeArea& area, std::vector<std::string>& lines) const {
    for (auto& table : info_.caseTables) {
      if (table.address != area.start) continue;
      for (size_t i = 0; i < table.entries.size(); ++i)
        lines.push_back("  dd " + Label(table.entries[i]) + (i == 0 ? "  ; case jump table" : ""));
    }
  }

  void ExceptionLines(const CodeArea& area, std::vector<std::string>& lines) const {
    for (auto& frame : info_.exceptionFrames) {
      if (frame.kind != ExceptionFrame::kOnException || frame.table != area.start) continue;
      for (auto& handler : frame.classes) {
        std::string name = options_.className ? options_.className(handler.exceptionClass) : "";
        lines.push_back("  on " + (name.empty() ? std::string("EUnknown") : name) + " do " +
                        Label(handler.handler));
      }
      lines.push_back("  else " + Label(frame.elseHandler));
    }
  }

  const FunctionParser& parser_;
  const FunctionInfo& info_;
  const ListingOptions& options_;
  int digits_;
  int lineWidth_ = 0;
  std::set<uint64_t> labels_;
};

// Keeps the header, the limit's worth of lines before the exception line and after it, and
// marks each cut with "[...]".
std::vector<std::string> Cut(const std::vector<std::string>& lines, size_t exceptionLine,
                             size_t limit) {
  // A limit of 0 turns cutting off, and a fifth over the limit is let through: with 100, a listing
  // of 120 lines stays whole.
  if (!limit || lines.size() <= limit * 12 / 10) return lines;
  size_t anchor = exceptionLine ? exceptionLine : 1;
  size_t first = anchor > limit + 1 ? anchor - limit : 1;
  size_t last = std::min(lines.size(), anchor + limit + 1);
  std::vector<std::string> out{lines[0]};
  if (first > 1) out.push_back("[...]");
  out.insert(out.end(), lines.begin() + long(first), lines.begin() + long(last));
  if (last < lines.size()) out.push_back("[...]");
  return out;
}

}  // namespace

std::string ParseFunctionListing(const FunctionParser& parser, uint64_t entry,
                                 const ListingOptions& options, FunctionInfo* info) {
  FunctionInfo parsed = parser.Analyse(entry);
  // Filled before the validity test, so the caller also gets the error fields of a failed parse.
  if (info) *info = parsed;
  if (!parsed.valid) return "";
  std::vector<std::string> lines;
  size_t exceptionLine = 0;
  if (!Composer(parser, parsed, options).Compose(lines, exceptionLine))
    return std::string(kInternalError) + "\r\n";
  std::string text;
  for (auto& line : Cut(lines, exceptionLine, options.limit)) text += line + "\r\n";
  return text;
}

}  // namespace vt::crash
