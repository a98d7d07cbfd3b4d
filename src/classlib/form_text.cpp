/*
 * Parses form text in two passes over shared state. The Parser constructor cuts the text into
 * lines, dropping blank and comment lines but keeping their numbers; Root then descends
 * recursively, with next_ as the one cursor that Object moves through those lines. Within a line,
 * a LineReader keeps its own position and turns characters into names, paths and values. The first
 * fault throws with file and line, so a caller gets a whole tree or none. Lines and readers only
 * view the caller's text and file name, which must outlive the parse; the returned tree owns its
 * strings.
 */
#include "classlib/form_text.h"

#include <optional>

#include "classlib/component.h"

namespace vt::classlib {

namespace {

// Bounds the recursion of Object. The root has depth 0, so an object at depth 64 still passes and
// one at 65 is refused.
constexpr int kMaxDepth = 64;

// Reads one line's tokens; every method raises with the file and line on bad text.
class LineReader {
 public:
  LineReader(std::string_view line, const std::string& file, int number)
      : s_(line), file_(file), number_(number) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw FormResourceError(file_ + ":" + std::to_string(number_) + ": " + what);
  }
  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r')) ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= s_.size();
  }
  // Blanks before the character are consumed even when it does not match, so a failed Take may
  // still move the position.
  bool Take(char c) {
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected '") + c + "'");
  }
  std::string Ident() {
    SkipBlanks();
    if (pos_ >= s_.size() || !IsIdentStart(s_[pos_])) Fail("expected a name");
    size_t start = pos_;
    while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }
  // A dot counts only directly after a name: "Font .Name" ends the path at Font, and Property then
  // fails expecting '='.
  std::vector<std::string> Path() {
    std::vector<std::string> path{Ident()};
    while (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      path.push_back(Ident());
    }
    return path;
  }
  TPropValue Value() {
    SkipBlanks();
    if (pos_ >= s_.size()) Fail("expected a value");
    char c = s_[pos_];
    TPropValue v;
    if (c == '\'') {
      v.kind = TPropValue::Kind::kString;
      v.text = base::FromUtf8(String());
    } else if (c == '[') {
      v.kind = TPropValue::Kind::kSet;
      ++pos_;
      // The empty set is tested first because the loop demands a name on every turn; for the same
      // reason "[fsBold,]" is an error.
      if (!Take(']')) {
        do v.items.push_back(base::FromLatin1(Ident()));
        while (Take(','));
        Expect(']');
      }
    } else if (c == '-' || c == '$' || (c >= '0' && c <= '9')) {
      v.kind = TPropValue::Kind::kInteger;
      v.number = Number();
    } else if (IsIdentStart(c)) {
      v.kind = TPropValue::Kind::kIdent;
      v.text = base::FromLatin1(Ident());
    } else {
      Fail(std::string("unexpected '") + c + "'");
    }
    return v;
  }

 private:
  // Expects the position on the opening quote. A doubled quote adds one quote and reading goes on,
  // so 'it''s' gives it's; the bytes stay UTF-8 until Value converts them.
  std::string String() {
    std::string out;
    ++pos_;
    for (;;) {
      if (pos_ >= s_.size()) Fail("the string has no closing quote");
      char c = s_[pos_++];
      if (c != '\'') {
        out += c;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '\'') {
        out += '\'';
        ++pos_;
        continue;
      }
      return out;
    }
  }
  int64_t Number() {
    // The sign comes before the '$', so -$10 is -16. No blank may follow the sign: "- 5" fails for
    // want of digits.
    bool negative = Take('-');
    bool hex = pos_ < s_.size() && s_[pos_] == '$';
    if (hex) ++pos_;
    size_t start = pos_;
    uint64_t value = 0;
    // Tested after each digit, this keeps value within 48 bits before the next multiplication by
    // 10 or 16, so the unsigned arithmetic cannot wrap and the negation below fits.
    const uint64_t limit = hex ? 0xFFFFFFFFFFFFull : 0x7FFFFFFFFFFFull;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      // Stops without an error at the first character that is no digit; for "12abc" the value is
      // 12 and Property then rejects the rest of the line.
      if (digit < 0) break;
      value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
      if (value > limit) Fail("the number is too large");
      ++pos_;
    }
    if (pos_ == start) Fail("expected digits");
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  }

  std::string_view s_;
  size_t pos_ = 0;
  const std::string& file_;
  int number_;
};

struct Line {
  std::string_view text;
  int number;
};

class Parser {
 public:
  Parser(std::string_view text, const std::string& file) : file_(file) {
    int number = 0;
    size_t start = 0;
    // With <= an empty text or one ending in a newline gives one last empty line, which is
    // dropped; start then passes size() and ends the loop.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++number;
      std::string_view line = text.substr(start, end - start);
      size_t first = line.find_first_not_of(" \t\r");
      // Only a leading '#' makes a comment. After a value, as in "Left = 5 # x", it is unexpected
      // text.
      if (first != std::string_view::npos && line[first] != '#')
        lines_.push_back(Line{line.substr(first), number});
      start = end + 1;
    }
  }

  TFormObject Root() {
    // Object takes its first line without a bounds check, so an empty list must be caught here.
    if (lines_.empty()) throw FormResourceError(file_ + ": the resource holds no object");
    TFormObject root = Object(0);
    if (next_ < lines_.size()) Reader(lines_[next_]).Fail("text after the root object's end");
    return root;
  }

 private:
  LineReader Reader(const Line& line) const { return LineReader(line.text, file_, line.number); }

  // Matches whole words, so a property whose name merely begins with "end" does not close the
  // object.
  static bool StartsWithWord(std::string_view text, std::string_view word) {
    return text.substr(0, word.size()) == word &&
           (text.size() == word.size() || !IsIdentChar(text[word.size()]));
  }

  // Starts with next_ on the object's head line and returns with next_ just past the matching
  // 'end'.
  TFormObject Object(int depth) {
    const Line& head = lines_[next_++];
    LineReader r = Reader(head);
    if (!StartsWithWord(head.text, "object")) r.Fail("expected 'object'");
    if (depth > kMaxDepth) r.Fail("objects are nested too deeply");
    // Steps over the word 'object' itself, already checked above.
    r.Ident();
    TFormObject obj;
    obj.line = head.number;
    obj.name = r.Ident();
    r.Expect(':');
    obj.class_name = r.Ident();
    if (!r.AtEnd()) r.Fail("unexpected text after the class name");
    for (;;) {
      // r still reads the head line, so a missing 'end' is reported where the object opens rather
      // than at the end of the text.
      if (next_ >= lines_.size()) r.Fail("object " + obj.name + " has no 'end'");
      const Line& line = lines_[next_];
      if (StartsWithWord(line.text, "end")) {
        LineReader e = Reader(line);
        e.Ident();
        if (!e.AtEnd()) e.Fail("unexpected text after 'end'");
        ++next_;
        return obj;
      }
      if (StartsWithWord(line.text, "object")) {
        // The nested call consumes the child's own 'end', so the next 'end' seen here belongs to
        // this object.
        obj.children.push_back(Object(depth + 1));
        continue;
      }
      obj.properties.push_back(Property(lines_[next_++]));
    }
  }

  TFormProperty Property(const Line& line) {
    LineReader r = Reader(line);
    TFormProperty p;
    p.line = line.number;
    p.path = r.Path();
    r.Expect('=');
    p.value = r.Value();
    if (!r.AtEnd()) r.Fail("unexpected text after the value");
    return p;
  }

  const std::string& file_;
  std::vector<Line> lines_;
  size_t next_ = 0;
};

}  // namespace

TFormObject ParseFormText(std::string_view text, const std::string& file) {
  return Parser(text, file).Root();
}

}  // namespace vt::classlib
