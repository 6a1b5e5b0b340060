#include "console/key_script.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/cp437.h"
#include "console/dos_keys.h"

namespace con {

namespace {

// How much of an offending token a message quotes.
constexpr std::size_t kQuotedBytes = 40;

struct PlainKey {
  const char* name;
  std::uint8_t code;
};
constexpr PlainKey kPlainKeys[] = {{"Enter", kEnterCode},
                                   {"Esc", kEscCode},
                                   {"Space", kSpaceCode},
                                   {"Tab", kTabCode},
                                   {"Backspace", kBackspaceCode}};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool equal_ignoring_case(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

bool has_prefix(std::string_view s, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  return s.size() >= n && strncasecmp(s.data(), prefix, n) == 0;
}

bool parse_number(std::string_view s, unsigned long max, unsigned long& out) {
  if (s.empty() || s.size() > 9) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<unsigned long>(c - '0');
  }
  return out <= max;
}

// A token as a message shows it: cut short, and nothing in it that a terminal would take as
// a command.
std::string quote(std::string_view token) {
  std::string out;
  for (std::size_t i = 0; i < token.size() && i < kQuotedBytes; ++i) {
    const auto c = static_cast<unsigned char>(token[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (token.size() > kQuotedBytes) out += "...";
  return out;
}

class Parser {
 public:
  Parser(std::string_view text, KeyScript& out) : text_(text), out_(out) {}

  bool run(std::string& error) {
    // A byte-order mark an editor put at the start.
    if (text_.substr(0, 3) == "\xef\xbb\xbf") pos_ = 3;
    while (skip_space_and_comments()) {
      const int line = line_;
      if (text_[pos_] == '"') {
        if (!quoted(error)) return false;
        continue;
      }
      const std::size_t start = pos_;
      while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
      if (!token(text_.substr(start, pos_ - start), line, error)) return false;
    }
    return true;
  }

 private:
  bool skip_space_and_comments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (is_space(c)) {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        return true;
      }
    }
    return false;
  }

  void add_key(std::uint8_t code0, std::uint8_t code1, std::uint8_t count) {
    ScriptKey k;
    k.codes[0] = code0;
    k.codes[1] = code1;
    k.count = count;
    if (gap_ms_ != kDefaultGapMs) out_.gaps.push_back({out_.keys.size(), gap_ms_});
    gap_ms_ = kDefaultGapMs;
    out_.keys.push_back(k);
  }
  void add_plain(std::uint8_t code) { add_key(code, 0, 1); }
  void add_extended(std::uint8_t scan) { add_key(0, scan, 2); }

  bool fail(std::string& error, std::string_view token, int line, const char* reason) {
    error = quote(token) + " (line " + std::to_string(line) + "): " + reason;
    return false;
  }

  bool quoted(std::string& error) {
    const int line = line_;
    const std::size_t start = pos_;
    ++pos_;
    while (true) {
      if (pos_ >= text_.size())
        return fail(error, text_.substr(start), line, "unterminated string");
      char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\\' && pos_ + 1 < text_.size() &&
          (text_[pos_ + 1] == '"' || text_[pos_ + 1] == '\\')) {
        ++pos_;
        c = text_[pos_];
      }
      if (c == '\0')
        return fail(error, text_.substr(start, pos_ - start + 1), line_, "NUL in a string");
      if (c == '\n') ++line_;
      char32_t u = 0;
      const std::size_t used = utf8_decode(text_.data() + pos_, text_.size() - pos_, u);
      const int code = used ? unicode_to_cp437(u) : -1;
      if (code < 0) {
        return fail(error, text_.substr(start, pos_ - start + (used ? used : 1)), line_,
                    "character with no code page 437 code");
      }
      add_plain(static_cast<std::uint8_t>(code));
      pos_ += used;
    }
  }

  bool token(std::string_view t, int line, std::string& error) {
    if (t.find('\0') != std::string_view::npos) return fail(error, t, line, "NUL in a token");
    for (const PlainKey& k : kPlainKeys) {
      if (equal_ignoring_case(t, k.name)) {
        add_plain(k.code);
        return true;
      }
    }
    // The grey keys and F1-F10.
    for (std::size_t i = 0; i <= static_cast<std::size_t>(DosKey::f10); ++i) {
      if (equal_ignoring_case(t, kDosKeys[i].name)) {
        add_extended(kDosKeys[i].plain);
        return true;
      }
    }
    if (equal_ignoring_case(t, "Ctrl-Home")) {
      add_extended(dos_key(DosKey::home).ctrl);
      return true;
    }
    if (equal_ignoring_case(t, "Ctrl-End")) {
      add_extended(dos_key(DosKey::end).ctrl);
      return true;
    }
    unsigned long n = 0;
    if (t.size() == 6 && has_prefix(t, "Ctrl-") && std::isalpha(static_cast<unsigned char>(t[5]))) {
      add_plain(
          static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(t[5])) - 'A' + 1));
      return true;
    }
    if (has_prefix(t, "code:") && parse_number(t.substr(5), 255, n)) {
      add_plain(static_cast<std::uint8_t>(n));
      return true;
    }
    if (has_prefix(t, "wait:") && parse_number(t.substr(5), 100000000, n)) {
      gap_ms_ = static_cast<std::uint32_t>(n);
      return true;
    }
    if (has_prefix(t, "snap:") && t.size() > 5) {
      out_.snaps.push_back({out_.keys.size(), std::string(t.substr(5))});
      return true;
    }
    return fail(error, t, line, "unknown token");
  }

  std::string_view text_;
  KeyScript& out_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::uint32_t gap_ms_ = kDefaultGapMs;
};

}  // namespace

bool parse_key_script(const std::string& text, KeyScript& out, std::string& error) {
  out = KeyScript{};
  // Every keystroke takes a byte of the text at least: room for them all at once, so the
  // keystrokes are never copied while they grow. Room not used is never touched either.
  out.keys.reserve(text.size());
  return Parser(text, out).run(error);
}

std::uint32_t script_gap_ms(const KeyScript& script, std::size_t key) {
  const auto it = std::lower_bound(script.gaps.begin(), script.gaps.end(), key,
                                   [](const ScriptGap& g, std::size_t k) { return g.key < k; });
  return it != script.gaps.end() && it->key == key ? it->ms : kDefaultGapMs;
}

}  // namespace con
