// The documents against the programs themselves: every option a program's --help lists is in
// its manual page and in the README's table of options, and they list no other; the programs,
// the manual pages, the changelog and the README give the project's version.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

struct Program {
  const char* name;
  const char* path;
};
const Program kPrograms[] = {
    {"tvkview", TVK_BINARY_DIR "/viewer/tvkview"},
    {"tvkapp", TVK_BINARY_DIR "/application/tvkapp"},
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An option as it is written, without spaces: "--keys=FILE", "-h,--help".
std::string without_spaces(std::string s) {
  std::erase(s, ' ');
  return s;
}

// The options --help lists, each as its first line gives it ("--ice=off|on|auto").
std::set<std::string> help_options(const Program& p) {
  std::set<std::string> forms;
  for (const std::string& line : lines_of(support::run(std::string(p.path) + " --help")))
    if (line.rfind("  -", 0) == 0) forms.insert(without_spaces(line.substr(2)));
  return forms;
}

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '+';
}

// The words of a text: runs of lower-case letters, digits and - . + ("libsdl2-dev").
std::vector<std::string> words_in(const std::string& text) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    while (end < text.size() && is_word_char(text[end])) ++end;
    if (end > i) words.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

// An option's names, without its value: "--ice", or "-h" and "--help".
std::set<std::string> names_in(const std::string& text) {
  std::set<std::string> names;
  for (const std::string& w : words_in(text)) {
    const std::size_t dashes = w.rfind("--", 0) == 0 ? 2 : w.rfind('-', 0) == 0 ? 1 : 0;
    if (dashes == 0 || w.size() == dashes || w[dashes] < 'a' || w[dashes] > 'z') continue;
    names.insert(w.substr(0, w.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", dashes)));
  }
  return names;
}
std::set<std::string> names_of(const std::set<std::string>& forms) {
  std::set<std::string> names;
  for (const std::string& f : forms) names.merge(names_in(f));
  return names;
}

// A line of roff as the reader sees it: no macro, quotes, font changes or escaped hyphens.
std::string plain_roff(std::string line) {
  if (!line.empty() && line[0] == '.') line.erase(0, std::min(line.find(' '), line.size()));
  std::string plain;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line.compare(i, 2, "\\-") == 0) {
      plain += '-';
      ++i;
    } else if (line.compare(i, 2, "\\f") == 0 && i + 2 < line.size()) {
      i += 2;
    } else {
      plain += line[i];
    }
  }
  line = plain;
  std::erase(line, '"');
  return line;
}

// The lines of a manual page's section, from its .SH to the next.
std::vector<std::string> section(const std::vector<std::string>& page, const std::string& name) {
  std::vector<std::string> lines;
  bool in = false;
  for (const std::string& line : page) {
    if (line.rfind(".SH ", 0) == 0) {
      in = line == ".SH " + name;
    } else if (in) {
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(Docs, EveryOptionOfTheHelpIsInTheManualPageAndNoOther) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const std::set<std::string> help = help_options(p);
    ASSERT_TRUE(help.contains("--version")) << "no --help from " << p.path;
    const std::vector<std::string> page =
        lines_of(support::read_file(std::string(TVK_SOURCE_DIR "/docs/") + p.name + ".1.in"));

    // OPTIONS: the tag of each entry is the option as --help gives it.
    std::set<std::string> tags;
    const std::vector<std::string> options = section(page, "OPTIONS");
    for (std::size_t i = 0; i + 1 < options.size(); ++i)
      if (options[i].rfind(".TP", 0) == 0) tags.insert(without_spaces(plain_roff(options[i + 1])));
    EXPECT_EQ(tags, help) << "the OPTIONS of " << p.name << ".1.in";

    std::string synopsis;
    for (const std::string& line : section(page, "SYNOPSIS")) synopsis += plain_roff(line) + "\n";
    std::set<std::string> names = names_of(help);
    names.erase("-h");  // the synopsis gives --help alone
    EXPECT_EQ(names_in(synopsis), names) << "the SYNOPSIS of " << p.name << ".1.in";
  }
}

TEST(Docs, EveryOptionOfTheProgramsIsInTheReadmesTableAndNoOther) {
  std::set<std::string> names;
  for (const Program& p : kPrograms) names.merge(names_of(help_options(p)));
  ASSERT_TRUE(names.contains("--version"));

  // The table's rows, the option in the first column: "| `--keys=FILE` | ... |".
  std::set<std::string> listed;
  bool in = false;
  for (const std::string& line : lines_of(support::read_file(TVK_SOURCE_DIR "/README.md"))) {
    if (line.rfind("## ", 0) == 0) in = line == "## Displays and options";
    if (!in || line.rfind("| `-", 0) != 0) continue;
    const std::size_t end = line.find(" | ");
    listed.merge(names_in(line.substr(0, end)));
  }
  EXPECT_EQ(listed, names) << "the option table of README.md";
}

// The packages the README names, in the dependency table and in its apt-get line, are
// scripts/setup.sh's (clang, which only a clang build installs, aside).
TEST(Docs, TheReadmeNamesTheSetupsPackages) {
  std::set<std::string> setup;
  for (const std::string& p : lines_of(support::run(TVK_SOURCE_DIR "/scripts/setup.sh --packages")))
    setup.insert(p);
  ASSERT_TRUE(setup.contains("libarchive-dev"));

  std::set<std::string> table, install;
  bool in = false, installing = false;
  const auto words = [](const std::string& text, std::set<std::string>& into) {
    for (const std::string& w : words_in(text)) into.insert(w);
  };
  for (const std::string& line : lines_of(support::read_file(TVK_SOURCE_DIR "/README.md"))) {
    if (line.rfind("## ", 0) == 0) in = line == "## Dependencies";
    if (!in) continue;
    if (line.rfind("| `", 0) == 0) {  // the package column: "| `tmux xvfb xauth` | ..."
      const std::size_t open = line.find('`'), close = line.find('`', open + 1);
      words(line.substr(open + 1, close - open - 1), table);
    }
    if (line.rfind("sudo apt-get install ", 0) == 0) {
      installing = true;
      words(line.substr(std::strlen("sudo apt-get install ")), install);
    } else if (installing) {
      words(line, install);
    }
    if (installing && (line.empty() || line.back() != '\\')) installing = false;
  }
  table.erase("clang");
  EXPECT_EQ(table, setup) << "README.md's dependency table";
  EXPECT_EQ(install, setup) << "README.md's apt-get line";
}

TEST(Docs, EverythingGivesTheProjectsVersion) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(support::run(std::string(p.path) + " --version"),
              std::string(p.name) + " " TVK_VERSION "\n");
    const std::string page =
        support::read_file(std::string(TVK_BINARY_DIR "/docs/") + p.name + ".1");
    EXPECT_NE(page.find("\"" + std::string(p.name) + " " TVK_VERSION "\""), std::string::npos);
  }

  // The changelog's newest entry is this version's.
  const std::string changelog = support::read_file(TVK_SOURCE_DIR "/packaging/changelog");
  EXPECT_EQ(changelog.rfind("tvkview (" TVK_VERSION ") ", 0), 0u) << changelog.substr(0, 40);

  // The packages the README names.
  const std::string readme = support::read_file(TVK_SOURCE_DIR "/README.md");
  int named = 0;
  for (const char* package : {"tvkview_", "tvkview-window_"})
    for (std::size_t at = readme.find(package); at != std::string::npos;
         at = readme.find(package, at + 1)) {
      const std::size_t start = at + std::strlen(package), end = readme.find('_', start);
      const std::string version = readme.substr(start, end - start);
      if (version.empty() || version[0] < '0' || version[0] > '9') continue;  // VERSION
      EXPECT_EQ(version, TVK_VERSION) << readme.substr(at, 40);
      ++named;
    }
  EXPECT_GT(named, 0);
}

}  // namespace
