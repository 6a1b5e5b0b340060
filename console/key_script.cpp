#include "console/key_script.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "console/cp437.h"

namespace con {

namespace {

struct NamedKey {
  const char* name;
  std::uint8_t codes[2];
  std::uint8_t count;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", {13, 0}, 1},      {"Esc", {27, 0}, 1},       {"Space", {32, 0}, 1},
    {"Tab", {9, 0}, 1},         {"Backspace", {8, 0}, 1},  {"Up", {0, 72}, 2},
    {"Down", {0, 80}, 2},       {"Left", {0, 75}, 2},      {"Right", {0, 77}, 2},
    {"Home", {0, 71}, 2},       {"End", {0, 79}, 2},       {"PgUp", {0, 73}, 2},
    {"PgDn", {0, 81}, 2},       {"Ins", {0, 82}, 2},       {"Del", {0, 83}, 2},
    {"Ctrl-Home", {0, 119}, 2}, {"Ctrl-End", {0, 117}, 2},
};

bool parse_number(const std::string& s, unsigned long max, unsigned long& out) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  out = std::strtoul(s.c_str(), nullptr, 10);
  return out <= max;
}

bool has_prefix(const std::string& s, const char* prefix) {
  return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

class Parser {
 public:
  Parser(const std::string& text, KeyScript& out) : text_(text), out_(out) {}

  bool run(std::string& error) {
    while (skip_space_and_comments()) {
      const int line = line_;
      if (text_[pos_] == '"') {
        if (!quoted(error)) return false;
        continue;
      }
      const std::size_t start = pos_;
      while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      if (!token(text_.substr(start, pos_ - start), line, error)) return false;
    }
    out_.final_snaps = pending_snaps_;
    return true;
  }

 private:
  bool skip_space_and_comments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        return true;
      }
    }
    return false;
  }

  void add_key(const std::uint8_t* codes, std::uint8_t count, int line) {
    ScriptKey k;
    k.codes[0] = codes[0];
    k.codes[1] = count > 1 ? codes[1] : 0;
    k.count = count;
    k.gap_ms = gap_ms_;
    k.snaps = std::move(pending_snaps_);
    k.line = line;
    pending_snaps_.clear();
    gap_ms_ = 100;
    out_.keys.push_back(std::move(k));
  }

  bool quoted(std::string& error) {
    const int line = line_;
    const std::size_t start = pos_;
    ++pos_;
    while (true) {
      if (pos_ >= text_.size()) {
        error =
            text_.substr(start, 20) + " (line " + std::to_string(line) + "): unterminated string";
        return false;
      }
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
      if (c == '\n') ++line_;
      char32_t u = 0;
      const std::size_t used = utf8_decode(text_.data() + pos_, text_.size() - pos_, u);
      const int code = used ? unicode_to_cp437(u) : -1;
      if (code < 0) {
        error = text_.substr(start, pos_ - start + (used ? used : 1)) + " (line " +
                std::to_string(line_) + "): character with no code page 437 code";
        return false;
      }
      const std::uint8_t b = static_cast<std::uint8_t>(code);
      add_key(&b, 1, line_);
      pos_ += used;
    }
  }

  bool token(const std::string& t, int line, std::string& error) {
    for (const NamedKey& k : kNamedKeys) {
      if (strcasecmp(t.c_str(), k.name) == 0) {
        add_key(k.codes, k.count, line);
        return true;
      }
    }
    unsigned long n = 0;
    if (t.size() == 6 && has_prefix(t, "Ctrl-") && std::isalpha(static_cast<unsigned char>(t[5]))) {
      const std::uint8_t code = static_cast<std::uint8_t>(std::toupper(t[5]) - 'A' + 1);
      add_key(&code, 1, line);
      return true;
    }
    if ((t.size() == 2 || t.size() == 3) && (t[0] == 'F' || t[0] == 'f') &&
        parse_number(t.substr(1), 10, n) && n >= 1) {
      const std::uint8_t codes[2] = {0, static_cast<std::uint8_t>(58 + n)};
      add_key(codes, 2, line);
      return true;
    }
    if (has_prefix(t, "code:") && parse_number(t.substr(5), 255, n)) {
      const std::uint8_t code = static_cast<std::uint8_t>(n);
      add_key(&code, 1, line);
      return true;
    }
    if (has_prefix(t, "wait:") && parse_number(t.substr(5), 100000000, n)) {
      gap_ms_ = static_cast<std::uint32_t>(n);
      return true;
    }
    if (has_prefix(t, "snap:") && t.size() > 5) {
      pending_snaps_.push_back(t.substr(5));
      return true;
    }
    error = t + " (line " + std::to_string(line) + "): unknown token";
    return false;
  }

  const std::string& text_;
  KeyScript& out_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::uint32_t gap_ms_ = 100;
  std::vector<std::string> pending_snaps_;
};

}  // namespace

bool parse_key_script(const std::string& text, KeyScript& out, std::string& error) {
  out = KeyScript{};
  return Parser(text, out).run(error);
}

}  // namespace con
