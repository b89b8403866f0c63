/*
 * Parses JSON text into a JsonValue tree in which every value and every object key carries the
 * line and column just past its end. nlohmann's SAX parser drives TreeBuilder through a
 * TrackingIterator, which records the index of the last byte the lexer read in a shared
 * ReadCursor; each callback turns that index into a position. Containers are built on a stack of
 * frames, and each finished value is attached to its parent or becomes the root. Library syntax
 * errors are reworded into a fixed set of messages with a position, and finish checks that only
 * white space follows the root.
 */
#include "base/json_document.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include <nlohmann/json.hpp>

namespace korrimand {
namespace {

using nlohmann::json;

// nlohmann's SAX interface reports values but not where they are. The lexer pulls the text one
// byte at a time through this iterator, which notes the last byte handed out and whether the end
// was reached; at each callback that is the end of the token just read (numbers excepted: the
// lexer reads one byte past them unless the text ended).
struct ReadCursor {
  // Start of the text, so each dereference can be turned into an index.
  const char* begin = nullptr;
  std::size_t last = 0;  // index of the last byte read
  bool any = false;      // whether any byte was read
  bool reached_end = false;
};

class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  TrackingIterator(const char* at, ReadCursor* cursor) : at_(at), cursor_(cursor) {}

  char operator*() const {
    // The index is recorded on dereference rather than increment, so it is always the byte the
    // lexer last looked at.
    cursor_->last = static_cast<std::size_t>(at_ - cursor_->begin);
    cursor_->any = true;
    return *at_;
  }
  TrackingIterator& operator++() {
    ++at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++at_;
    return before;
  }
  // The lexer compares against the end before every byte; equality means it has run out.
  friend bool operator==(const TrackingIterator& a, const TrackingIterator& b) {
    const bool same = a.at_ == b.at_;
    // The comparison has a side effect: the end counts as reached as soon as one comparison finds
    // the iterators equal, and the EOF messages rely on that.
    if (same) a.cursor_->reached_end = true;
    return same;
  }

 private:
  const char* at_;
  ReadCursor* cursor_;
};

class TreeBuilder {
 public:
  TreeBuilder(std::string_view text, ReadCursor& cursor) : text_(text), cursor_(cursor) {
    // Indices of every line feed in ascending order, for the binary search in after().
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') newlines_.push_back(i);
    }
  }

  bool null() { return add(JsonValue{.kind = JsonKind::null, .members = {}}, token_end()); }
  bool boolean(bool value) {
    return add(JsonValue{.kind = JsonKind::boolean, .boolean = value, .members = {}}, token_end());
  }
  bool number_integer(json::number_integer_t value) {
    return add(JsonValue{.kind = JsonKind::signed_integer, .signed_integer = value, .members = {}}, number_end());
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return add(JsonValue{.kind = JsonKind::unsigned_integer, .unsigned_integer = value, .members = {}}, number_end());
  }
  bool number_float(json::number_float_t value, const json::string_t& written) {
    return add(JsonValue{.kind = JsonKind::floating, .floating = value, .text = written, .members = {}}, number_end());
  }
  bool string(json::string_t& value) {
    return add(JsonValue{.kind = JsonKind::string, .text = std::move(value), .members = {}}, token_end());
  }
  bool binary(json::binary_t&) { return false; }  // JSON text has no binary values

  bool start_object(std::size_t) { return open(JsonKind::object); }
  bool start_array(std::size_t) { return open(JsonKind::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  // The key and its end position wait in the open frame until add attaches the member's value.
  bool key(json::string_t& name) {
    Frame& frame = stack_.back();
    frame.key = std::move(name);
    frame.key_end = after(token_end());
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const json::exception& problem) {
    // Keeps the reworded error and returns false to stop the parse; finish reports it ahead of
    // anything else.
    error_ = describe_syntax_error(problem);
    return false;
  }

  // After the root value: only white space may follow.
  [[nodiscard]] Result<JsonValue> finish(bool parsed) {
    if (error_) return fail(*error_);
    if (!parsed || !root_) return fail(eof_error());
    // The root's last byte is at root_end_, so the scan starts one past it; only space, tab, line
    // feed and carriage return may follow.
    const auto trailing = std::find_if(text_.begin() + static_cast<std::ptrdiff_t>(root_end_ + 1), text_.end(),
                                       [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; });
    if (trailing != text_.end()) {
      return fail(json_error("trailing characters", after(static_cast<std::size_t>(trailing - text_.begin()))));
    }
    return std::move(*root_);
  }

 private:
  struct Frame {
    JsonValue value;
    std::string key{};
    TextPosition key_end{};
  };

  // Position just after the byte at `index`, which is where a reader stands once it has read it.
  [[nodiscard]] TextPosition after(std::size_t index) const {
    const auto before = std::lower_bound(newlines_.begin(), newlines_.end(), index + 1);
    const auto line = static_cast<std::size_t>(before - newlines_.begin());
    const std::size_t line_start = line == 0 ? 0 : newlines_[line - 1] + 1;
    return TextPosition{line + 1, index + 1 - line_start};
  }

  [[nodiscard]] std::size_t token_end() const { return cursor_.last; }
  [[nodiscard]] std::size_t number_end() const {
    // Steps back over the byte read past a number, unless the text ended there or there is no
    // earlier byte.
    return cursor_.reached_end || cursor_.last == 0 ? cursor_.last : cursor_.last - 1;
  }

  bool open(JsonKind kind) {
    // Checked before pushing, so at most json_max_depth containers are open at once.
    if (stack_.size() >= json_max_depth) {
      error_ = json_error("recursion limit exceeded", after(token_end()));
      return false;
    }
    stack_.push_back(Frame{JsonValue{.kind = kind, .members = {}}});
    return true;
  }

  bool close() {
    // The finished container leaves the stack first, so add attaches it to the enclosing frame or
    // makes it the root.
    JsonValue value = std::move(stack_.back().value);
    stack_.pop_back();
    return add(std::move(value), token_end());
  }

  bool add(JsonValue value, std::size_t end_index) {
    value.end = after(end_index);
    if (stack_.empty()) {
      root_ = std::move(value);
      root_end_ = end_index;
    } else if (Frame& parent = stack_.back(); parent.value.kind == JsonKind::array) {
      parent.value.items.push_back(std::move(value));
    } else {
      // Inside an object, the value pairs with the key that the last key callback left in the
      // frame.
      parent.value.members.push_back(JsonMember{std::move(parent.key), parent.key_end, std::move(value)});
    }
    return true;
  }

  [[nodiscard]] std::string_view open_container_word() const {
    if (stack_.empty()) return "a value";
    return stack_.back().value.kind == JsonKind::object ? "an object" : "a list";
  }

  [[nodiscard]] Error eof_error() const {
    // EOF errors point just past the last byte of the text and name the innermost container still
    // open.
    return json_error(fmt::format("EOF while parsing {}", open_container_word()), text_position(text_, text_.size()));
  }

  // nlohmann words its errors as "syntax error while parsing <context> - <detail>", where the
  // detail is the lexer's complaint followed by "; last read: '...'" or "unexpected <token>". Both
  // are recast in the shorter wording this program uses for every JSON file.
  [[nodiscard]] Error describe_syntax_error(const json::exception& problem) const {
    const std::string_view what = problem.what();
    // Id 406 is reported as a number out of range, placed at the end of the number just read.
    if (problem.id == 406) return json_error("number out of range", after(number_end()));

    const auto context_at = what.find("while parsing ");
    const auto detail_at = what.find(" - ");
    const std::string_view context =
        context_at == std::string_view::npos || detail_at == std::string_view::npos || detail_at < context_at
            ? std::string_view{}
            : what.substr(context_at + 14, detail_at - context_at - 14);
    const std::string_view detail = detail_at == std::string_view::npos ? what : what.substr(detail_at + 3);
    const bool lexer_fault = detail.find("; last read: '") != std::string_view::npos;

    // Once the lexer has run off the end, a lexical fault or an unexpected end becomes an EOF
    // error at the end of the text.
    if (cursor_.reached_end && (lexer_fault || detail.starts_with("unexpected end of input"))) {
      if (detail.starts_with("invalid string")) {
        return json_error("EOF while parsing a string", text_position(text_, text_.size()));
      }
      return eof_error();
    }

    // Other errors sit just past the last byte read; an unexpected number is placed at the
    // number's own end, since the lexer read past it.
    std::size_t at = cursor_.any ? cursor_.last : 0;
    if (!lexer_fault && detail.starts_with("unexpected number literal")) at = number_end();
    const TextPosition where = after(at);

    if (lexer_fault) {
      if (detail.starts_with("invalid string: control character")) {
        return json_error("control character (\\u0000-\\u001F) found while parsing a string", where);
      }
      if (detail.starts_with("invalid string: ill-formed UTF-8") || detail.starts_with("invalid string: surrogate")) {
        return json_error("invalid unicode code point", where);
      }
      if (detail.starts_with("invalid string")) return json_error("invalid escape", where);
      // An invalid number is reported as such only where a value was expected; elsewhere it falls
      // through to the context rules.
      if (detail.starts_with("invalid number") && context == "value") return json_error("invalid number", where);
    }

    const bool in_array = !stack_.empty() && stack_.back().value.kind == JsonKind::array;
    if (context == "object key") {
      // A '}' where a key should be means a comma came just before it.
      return json_error(detail.starts_with("unexpected '}'") ? "trailing comma" : "key must be a string", where);
    }
    if (context == "object separator") return json_error("expected `:`", where);
    if (context == "object") return json_error("expected `,` or `}`", where);
    if (context == "array") return json_error("expected `,` or `]`", where);
    if (context == "value" && in_array && detail.starts_with("unexpected ']'"))
      return json_error("trailing comma", where);
    return json_error("expected value", where);
  }

  std::string_view text_;
  ReadCursor& cursor_;
  std::vector<std::size_t> newlines_;
  std::vector<Frame> stack_;
  std::optional<JsonValue> root_;
  std::size_t root_end_ = 0;
  std::optional<Error> error_;
};

}  // namespace

Error json_error(std::string_view message, TextPosition at) {
  return make_error("{} at line {} column {}", message, at.line, at.column);
}

TextPosition text_position(std::string_view text, std::size_t consumed) {
  // Clamped to the text, then counted the same way as after(): lines from 1, and the column as
  // bytes since the last line feed.
  consumed = std::min(consumed, text.size());
  const std::string_view read = text.substr(0, consumed);
  const auto line_feeds = static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
  const auto last_feed = read.rfind('\n');
  return TextPosition{line_feeds + 1, last_feed == std::string_view::npos ? consumed : consumed - last_feed - 1};
}

Result<JsonValue> parse_json(std::string_view text) {
  ReadCursor cursor{.begin = text.data()};
  TreeBuilder builder(text, cursor);
  try {
    const bool parsed =
        json::sax_parse(TrackingIterator(text.data(), &cursor), TrackingIterator(text.data() + text.size(), &cursor),
                        &builder, json::input_format_t::json, /*strict=*/false);
    return builder.finish(parsed);
  } catch (const json::exception& problem) {
    // Library exceptions that do not pass through parse_error are returned with their own text.
    return fail("{}", problem.what());
  }
}

}  // namespace korrimand
