// kv2cli's command-line parsing: options, repeated options, arguments that
// look like options, and the errors a user sees for bad words.
#include "app/cli/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kv2::cli {
namespace {

int runNothing(const Args&) { return 0; }

// The second field of each option says whether it takes a value: json and quiet are flags, and the
// others take the next word or the part after '='. jobs and lon declare a kind that parsing
// checks, which the bad-word cases rely on. --home and --help are not listed here yet still parse.
const CommandRegistration kTry{Command{"try",
                                       "a command to parse against",
                                       "usage: kv2cli try",
                                       {{"dir", true, "a directory, more than once", "DIR"},
                                        {"out", true, "output", "FILE"},
                                        {"jobs", true, "processes", "N", ValueKind::WholeNumber},
                                        {"lon", true, "longitude", "DEG", ValueKind::Number},
                                        {"json", false, "JSON", ""},
                                        {"quiet", false, "its own quiet, with its own help", ""}},
                                       runNothing}};

// Splits on whitespace only, with no quoting, so an empty line gives no words and the first word
// is the command, not the program name.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

TEST(CommandLine, TakesOptionsArgumentsAndRepeatsInOrder) {
  CommandLine line;
  std::string error;
  // "-3" after night1 is kept as an argument in its place, while "-12.5" becomes lon's value
  // because lon takes one. "--dir a" and "--dir=b" both add to dir in that order, and "-o" reaches
  // out.
  ASSERT_TRUE(parseCommandLine(
      words("try --dir a night1 --dir=b -o out.csv --lon -12.5 -3 --json --quiet --home h"), line,
      error))
      << error;
  ASSERT_NE(line.command, nullptr);
  EXPECT_EQ(line.command->name, "try");
  EXPECT_EQ(line.args.values("dir"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(line.args.value("out"), "out.csv");
  EXPECT_EQ(line.args.value("lon"), "-12.5");
  EXPECT_EQ(line.args.value("home"), "h");
  EXPECT_TRUE(line.args.has("json"));
  EXPECT_TRUE(line.args.has("quiet"));
  EXPECT_FALSE(line.args.has("help"));
  EXPECT_EQ(line.args.positional(), (std::vector<std::string>{"night1", "-3"}));
}

TEST(CommandLine, WordsAfterTheMarkerAreArguments) {
  CommandLine line;
  std::string error;
  // After the first "--", every word is an argument, a second "--" included, even when it names a
  // known option.
  ASSERT_TRUE(parseCommandLine(words("try a -- --json -h -- b"), line, error)) << error;
  EXPECT_FALSE(line.args.has("json"));
  EXPECT_FALSE(line.args.has("help"));
  EXPECT_EQ(line.args.positional(), (std::vector<std::string>{"a", "--json", "-h", "--", "b"}));
}

TEST(CommandLine, ProgramOptionsNeedNoCommand) {
  // An empty line parses too and names no command; only --version sets wantsVersion.
  for (const char* text : {"--help", "-h", "help", "--version", ""}) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parseCommandLine(words(text), line, error)) << text << ": " << error;
    EXPECT_EQ(line.command, nullptr) << text;
    EXPECT_EQ(line.wantsVersion, std::string(text) == "--version") << text;
  }
}

TEST(CommandLine, BadWordsGiveAnErrorNamingWhatIsWrong) {
  const struct {
    const char* line;
    const char* inError;
    // Whether the command word was found before the error: an unknown command leaves line.command
    // null, and a fault in that command's options leaves it set.
    bool namesCommand;
  } cases[] = {
      {"nosuch --json", "unknown command 'nosuch'", false},
      {"try --bogus", "--bogus", true},
      {"try --out", "--out", true},
      {"try --jobs 2.5", "not a whole number: 2.5", true},
      {"try --jobs many", "not a whole number: many", true},
      {"try --lon east", "not a number: east", true},
      {"try --lon nan", "not a number: nan", true},
  };
  for (const auto& c : cases) {
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parseCommandLine(words(c.line), line, error)) << c.line;
    EXPECT_NE(error.find(c.inError), std::string::npos) << c.line << ": " << error;
    EXPECT_EQ(line.command != nullptr, c.namesCommand) << c.line;
  }
}

// A text option read as a number by its command (no kind declared) takes
// no "nan" or "inf", which pass every range check a command makes after.
TEST(CommandLine, NumberValuesAreFinite) {
  // nan and inf forms are not finite, 1e400 overflows a double, and "" and "2s" are not numbers in
  // full. In every case the target keeps its 7 and the message quotes the word as given.
  for (const char* text : {"nan", "-nan", "NAN", "inf", "-inf", "infinity", "1e400", "", "2s"}) {
    Args args;
    args.add("x", text);
    double value = 7;
    std::string error;
    EXPECT_FALSE(args.doubleValue("x", 0, value, error)) << text;
    EXPECT_EQ(value, 7) << text;
    EXPECT_EQ(error, std::string("option --x: not a finite number: ") + text);
  }
  Args args;
  // A value near the largest double but finite is accepted and stored unchanged.
  args.add("x", "-1e308");
  double value = 0;
  std::string error;
  EXPECT_TRUE(args.doubleValue("x", 0, value, error)) << error;
  EXPECT_EQ(value, -1e308);
}

}  // namespace
}  // namespace kv2::cli
