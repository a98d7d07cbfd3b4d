// The walk's final lines: what each kept item shows, the column-aligned text and the checksum.
#include <algorithm>
#include <cstdio>

#include "crash/core/crc32.h"
#include "crash/core/stack_walker_internal.h"

namespace vt::crash {

namespace {

std::string Hex(uint64_t value, int digits = 1) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

std::string PadRight(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string PadLeft(const std::string& text, size_t width, char fill = ' ') {
  return text.size() < width ? std::string(width - text.size(), fill) + text : text;
}

// Run-time frames that a walk leaves out together with everything called from them.
bool IsCxxThrowFrame(const std::string& name) {
  return name == "__cxa_throw" || name == "__cxa_rethrow";
}
// The signal return trampoline: frames inside it belong to the fault handler.
bool IsSignalTrampoline(const std::string& name) {
  return name == "__restore_rt";
}

// The line's distance from its function's first line, when both are known. A function inlined
// into itself may begin with a later line of its own; a negative distance means nothing, and
// the line is shown alone, as a debugger shows it.
bool RelativeLine(const StackSymbols& symbols, const AddressSymbol& symbol, int32_t* relative) {
  AddressSymbol first;
  if (symbol.line <= 0 || !symbol.functionStart ||
      !symbols.Describe(symbol.functionStart, &first) || first.line <= 0 ||
      first.line > symbol.line)
    return false;
  *relative = symbol.line - first.line;
  return true;
}

}  // namespace

void StackWalk::DescribeItem(WalkItem& item) {
  item.outputAddress = item.callFound && !item.stop ? item.callAddress : item.address;
  item.moduleName = item.module >= 0 ? modules_[item.module].fileName : "???";
  AddressSymbol symbol;
  if (!symbols_.Describe(item.outputAddress, &symbol)) return;
  item.functionName = symbol.function;
  item.functionStart = symbol.functionStart;
  item.unitName = symbol.unit;
  item.line = symbol.line;
  item.relativeLine = symbol.line;
  item.relativeKnown = options_.showRelLines && RelativeLine(symbols_, symbol, &item.relativeLine);
}

void StackWalk::RemoveInside(int index) {
  for (int i = index + 1; i < int(items_.size()); ++i) items_[i].removed = true;
}

void StackWalk::FillFinalOutput() {
  bool throwHidden = false, handlerHidden = false;
  for (int i = int(items_.size()) - 1; i >= 0; --i) {
    WalkItem& item = items_[i];
    if (item.removed || item.invalid) continue;
    DescribeItem(item);
    if (options_.hideCxxThrow && !throwHidden && IsCxxThrowFrame(item.functionName)) {
      item.removed = throwHidden = true;
      RemoveInside(i);
    }
    if (haveRawList_ && !handlerHidden && IsSignalTrampoline(item.functionName)) {
      handlerHidden = true;
      RemoveInside(i);
    }
  }
}

// The checksum names the same crash alike in every run, whatever the modules' load addresses:
// each printed line gives its offset in its function (in its module when the function is
// unknown, its address when there is no module) as 4 little-endian bytes, then, when it has a
// module, its module, unit and function names, each followed by a 0 byte. The first line's
// offset is the starting value; every byte after it is folded in with CRC-32.
static uint32_t FoldLine(uint32_t sum, bool first, const StackLine& line, bool functionKnown,
                         bool hasModule, uint64_t moduleBase) {
  uint64_t value = line.address;
  if (functionKnown)
    value = line.offset;
  else if (hasModule)
    value = line.address - moduleBase;
  uint32_t word = uint32_t(value);
  sum = first ? word : Crc32Update(sum, reinterpret_cast<const uint8_t*>(&word), 4);
  if (hasModule)
    for (const std::string* text : {&line.module, &line.unit, &line.function})
      sum = Crc32Update(sum, reinterpret_cast<const uint8_t*>(text->c_str()), text->size() + 1);
  return sum;
}

void StackWalk::ComposeResult() {
  std::vector<int> printed;
  for (int i = int(items_.size()) - 1; i >= 0; --i) {
    const WalkItem& item = items_[i];
    if (item.removed || item.invalid) continue;
    bool forcedStart = i == 0 && input_.threadStart;
    // Lines without line information are the run-time's own frames; the top item always shows.
    bool shown = item.stop || forcedStart ||
                 (!item.functionName.empty() && !(options_.hideUglyItems && item.line <= 0));
    if (!shown) continue;
    if (!printed.empty() && items_[printed.back()].outputAddress == item.outputAddress) continue;
    printed.push_back(i);
  }
  std::vector<StackLine> lines;
  size_t offsetWidth = 0, moduleWidth = 0, unitWidth = 0, lineWidth = 0, relWidth = 0;
  std::vector<std::string> lineCol, relCol;
  for (int i : printed) {
    const WalkItem& item = items_[i];
    StackLine line{
        item.outputAddress, item.functionStart ? item.outputAddress - item.functionStart : 0,
        item.moduleName,    item.unitName,
        item.line,          item.relativeLine,
        item.functionName};
    lines.push_back(line);
    lineCol.push_back(item.relativeKnown ? std::to_string(item.line) : "");
    relCol.push_back(item.relativeKnown ? "+" + std::to_string(item.relativeLine)
                     : item.line > 0    ? std::to_string(item.line)
                                        : "");
    offsetWidth = std::max(offsetWidth, Hex(line.offset).size());
    moduleWidth = std::max(moduleWidth, line.module.size());
    unitWidth = std::max(unitWidth, line.unit.size());
    lineWidth = std::max(lineWidth, lineCol.back().size());
    relWidth = std::max(relWidth, relCol.back().size());
  }
  int digits = AddressDigits(image_.mode());
  std::string text;
  for (size_t n = 0; n < lines.size(); ++n) {
    const StackLine& line = lines[n];
    std::string row = Hex(line.address, digits) + " ";
    if (options_.showRelAddrs) row += "+" + PadLeft(Hex(line.offset), offsetWidth, '0') + " ";
    row += PadRight(line.module, moduleWidth + 1) + PadRight(line.unit, unitWidth + 1);
    if (lineWidth) row += PadLeft(lineCol[n], lineWidth) + " ";
    if (relWidth) row += PadRight(relCol[n], relWidth) + " ";
    row += line.function;
    row.erase(row.find_last_not_of(' ') + 1);
    text += (n ? "\r\n" : "") + row;
  }
  result.text = text;
  result.lines = lines;
  for (size_t n = 0; n < lines.size(); ++n) {
    const WalkItem& item = items_[printed[n]];
    bool hasModule = item.module >= 0;
    result.checksum = FoldLine(result.checksum, n == 0, lines[n], item.functionStart != 0,
                               hasModule, hasModule ? modules_[item.module].handle : 0);
    result.hasLine = result.hasLine || lines[n].line > 0;
  }
  if (!lines.empty()) {
    result.firstAddress = lines[0].address;
    result.firstFunctionStart = items_[printed[0]].functionStart;
  }
}

std::string FormatStackAddress(const MemoryImage& image, const StackSymbols& symbols,
                               uint64_t address, bool showRelAddr, bool showRelLine) {
  std::string text = Hex(address, AddressDigits(image.mode()));
  AddressSymbol symbol;
  if (!symbols.Describe(address, &symbol) || symbol.function.empty())
    return text + (showRelAddr ? " +0" : "") + " ???";
  ImageModule module;
  std::string moduleName = image.ModuleOf(address, &module) ? module.fileName : "???";
  if (showRelAddr) text += " +" + Hex(symbol.functionStart ? address - symbol.functionStart : 0);
  text += " " + moduleName + " " + symbol.unit + " ";
  if (symbol.line > 0) text += std::to_string(symbol.line) + " ";
  if (showRelLine) {
    int32_t relative = 0;
    RelativeLine(symbols, symbol, &relative);
    text += "+" + std::to_string(relative) + " ";
  }
  return text + symbol.function;
}

std::string InternalErrorText(const std::string& phase) {
  return ">> internal error in " + phase;
}

}  // namespace vt::crash
