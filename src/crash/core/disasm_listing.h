// The annotated listing of one function, as the bug report's "disassembling" section shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "crash/core/disasm_function.h"

namespace vt::crash {

struct ListingOptions {
  uint64_t exceptionAddress = 0;  // its line is marked with ">"; 0 = none
  size_t limit = 0;               // lines kept around the exception line; 0 = no limit
  // The source line of an address (0 = unknown); when set, a line-number column is added.
  std::function<int(uint64_t)> lineOf;
  // The name of an exception class of a class-filtered handler table; empty when unknown.
  std::function<std::string(uint64_t)> className;
  // False when the listing starts where the function's entry is not known (at the fault):
  // that place is not called the function's entry point.
  bool entryKnown = true;
};

// Parses the function at entry and composes its listing, lines ending with "\r\n". Returns an
// empty text when the function does not parse; info, when given, receives the parse result.
std::string ParseFunctionListing(const FunctionParser& parser, uint64_t entry,
                                 const ListingOptions& options, FunctionInfo* info = nullptr);

}  // namespace vt::crash
