// errfile's C headers made from a file whose records are named as every
// name the real compiler's standard headers give a meaning (read from gcc
// and g++ themselves), and as C's and C++'s words: each header compiles in
// every strict mode before and after each standard header, and changes
// neither what the standard header declares nor what its macros expand to.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/tool/c_library.h"
#include "tests/tool/product_support.h"

namespace {

using producttest::Errfile;
using testsupport::ProgramResult;

const std::vector<std::string> StandardHeaders = {"stdio.h", "errno.h", "assert.h", "stdlib.h",
                                                  "stdint.h"};

// C's and C++'s words, which no header needs to show, and the reserved
// forms.
const char* const Words =
    "auto break case char const continue default do double else enum extern float for goto if "
    "inline int long register restrict return short signed sizeof static struct switch typedef "
    "union unsigned void volatile while alignas alignof bool constexpr false nullptr "
    "static_assert thread_local true typeof typeof_unqual defined and and_eq asm bitand bitor "
    "catch char8_t char16_t char32_t class compl concept consteval constinit const_cast "
    "co_await co_return co_yield decltype delete dynamic_cast explicit export friend mutable "
    "namespace new noexcept not not_eq operator or or_eq private protected public "
    "reinterpret_cast requires static_cast template this throw try typeid typename using "
    "virtual wchar_t xor xor_eq final override import module noreturn deprecated likely "
    "unlikely NDEBUG _Bool _Complex _Static_assert __x CAF__ a__b _X __STDC__ __cplusplus";

struct OurHeader {
  const char* path;  // in the folder
  const char* what;
};
const OurHeader OurHeaders[] = {
    {"names.h", "c-header"},
    {"prefixed.h", "c-header --prefix APP_"},
    {"lookups.h", "c-source's header, --prefix ''"},
};

// The lines of text that hold something.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// The names a header defines.
std::set<std::string> DefinedBy(const std::string& header) {
  std::set<std::string> names;
  for (const auto& [name, macro] : ctools::ParseDefines(header))
    names.insert(name);
  return names;
}

// A use of every macro of the standard headers' own, with 0 for each
// argument: what it expands to after our header shows in -E.
std::string Probes(const std::string& defines) {
  std::string probes;
  for (const auto& [name, macro] : ctools::ParseDefines(defines)) {
    if (name.starts_with('_') || name.find("__") != std::string::npos) continue;
    probes += name;
    if (macro.Parameters) {
      probes += '(';
      for (std::size_t i = 0; i < macro.Parameters->size(); ++i)
        probes += i == 0 ? "0" : ", 0";
      probes += ')';
    }
    probes += '\n';
  }
  return probes;
}

// One file of every name, and errfile's headers of it, for every test of
// the run.
class LibraryNamesFile : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testsupport::TempDir>();
    const std::string gcc = testsupport::FindOnPath("gcc");
    const std::string gxx = testsupport::FindOnPath("g++");
    if (gcc.empty() || gxx.empty()) {
      missing_ = gcc.empty() ? "no gcc to read the standard headers with"
                             : "no g++ to read the standard headers with";
      return;
    }
    std::set<std::string> names;
    std::vector<ctools::CMode> modes = ctools::StrictModes();
    modes.push_back(ctools::GnuMode());
    for (const ctools::CMode& mode : modes) {
      const std::set<std::string> found =
          ctools::LibraryNames(mode.Program == "gcc" ? gcc : gxx, mode, StandardHeaders, failure_);
      if (!failure_.empty()) return;
      names.insert(found.begin(), found.end());
    }
    gathered_ = names.size();
    for (const std::string& word : ctools::Tokens(Words))
      names.insert(word);
    std::vector<producttest::Record> records;
    for (const std::string& name : names)
      records.push_back({static_cast<int>(records.size()) + 1, name, ""});
    const std::string file = File("names.err");
    if (!producttest::MakeErrorFile(file, records)) {
      failure_ = "errfile refused the names";
      return;
    }
    const std::vector<std::vector<std::string>> exports = {
        {"export", file, "--format", "c-header", "-o", File("names.h")},
        {"export", file, "--format", "c-header", "--prefix", "APP_", "-o", File("prefixed.h")},
        {"export", file, "--format", "c-source", "--prefix", "", "-o", File("lookups.c")}};
    for (const std::vector<std::string>& args : exports) {
      const ProgramResult exported = Errfile(args);
      if (exported.exitStatus != 0) failure_ = "errfile export failed: " + exported.err;
      said_ += exported.err;
    }
    producttest::Write(File("empty.h"), "");
  }
  static void TearDownTestSuite() { folder_.reset(); }

  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << missing_;
    ASSERT_TRUE(failure_.empty()) << failure_;
  }

  static std::string File(const std::string& name) { return folder_->File(name); }

  // The compiler's output for source in the mode with the options, run in
  // the folder.
  static ProgramResult Compile(const ctools::CMode& mode, const std::string& source,
                               std::vector<std::string> options) {
    std::vector<std::string> argv = {testsupport::FindOnPath(mode.Program)};
    argv.insert(argv.end(), mode.Flags.begin(), mode.Flags.end());
    argv.insert(argv.end(), {"-I", folder_->Path().string()});
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("-");
    return testsupport::RunProgram(argv, source);
  }

  static std::unique_ptr<testsupport::TempDir> folder_;
  static std::string missing_;
  static std::string failure_;
  static std::string said_;
  static std::size_t gathered_;
};

std::unique_ptr<testsupport::TempDir> LibraryNamesFile::folder_;
std::string LibraryNamesFile::missing_;
std::string LibraryNamesFile::failure_;
std::string LibraryNamesFile::said_;
std::size_t LibraryNamesFile::gathered_ = 0;

class LibraryNames : public LibraryNamesFile, public testing::WithParamInterface<ctools::CMode> {};

TEST_P(LibraryNames, KeepTheirMeaningBeforeAndAfterEveryStandardHeader) {
  const ctools::CMode& mode = GetParam();
  // The compiler's headers gave a few hundred names; fewer would mean the
  // gathering broke, not that the headers hold none.
  EXPECT_GT(gathered_, 500u);
  for (const std::string& standard : StandardHeaders) {
    const std::string include = "#include <" + standard + ">\n";
    const ProgramResult defines = Compile(mode, include, {"-E", "-dM"});
    ASSERT_EQ(defines.exitStatus, 0) << mode.Name << " " << standard << defines.err;
    const std::string probes = Probes(defines.out);
    const std::string plain = "#include \"empty.h\"\n" + include + probes;
    const ProgramResult expanded = Compile(mode, plain, {"-E", "-P"});
    const ProgramResult defined = Compile(mode, plain, {"-E", "-dM"});
    ASSERT_FALSE(expanded.out.empty()) << expanded.err;
    for (const OurHeader& ours : OurHeaders) {
      const std::string ourInclude = std::string("#include \"") + ours.path + "\"\n";
      const std::set<std::string> ourNames = DefinedBy(producttest::Slurp(File(ours.path)));
      // What our header declares itself (a C source's lookups).
      const std::vector<std::string> ourOwn = Lines(Compile(mode, ourInclude, {"-E", "-P"}).out);
      for (const bool before : {true, false}) {
        const std::string where =
            mode.Name + ", " + ours.what + (before ? " before <" : " after <") + standard + ">";
        const std::string includes = before ? ourInclude + include : include + ourInclude;
        const ProgramResult compiled =
            Compile(mode, includes + "int main(void) { return 0; }\n", {"-fsyntax-only"});
        EXPECT_EQ(compiled.exitStatus, 0) << where << "\n" << compiled.err.substr(0, 2000);
        // The standard header's declarations and its macros' expansions,
        // token for token.
        const ProgramResult withOurs = Compile(mode, includes + probes, {"-E", "-P"});
        std::vector<std::string> lines = Lines(withOurs.out);
        const auto own = std::search(lines.begin(), lines.end(), ourOwn.begin(), ourOwn.end());
        if (own != lines.end()) lines.erase(own, own + static_cast<std::ptrdiff_t>(ourOwn.size()));
        EXPECT_EQ(lines, Lines(expanded.out)) << where;
        EXPECT_EQ(withOurs.err, expanded.err) << where;
        // Every macro of the standard header, defined as before.
        std::vector<std::string> macros =
            Lines(Compile(mode, includes + probes, {"-E", "-dM"}).out);
        std::erase_if(macros, [&ourNames](const std::string& line) {
          const std::vector<std::string> tokens = ctools::Tokens(line);
          return tokens.size() > 2 && ourNames.count(tokens[2]) != 0;
        });
        std::vector<std::string> expected = Lines(defined.out);
        std::sort(macros.begin(), macros.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(macros, expected) << where;
      }
    }
  }
}

// The names errfile had to change it says, one line each; a prefix takes
// them out of the library's altogether.
TEST_F(LibraryNamesFile, EachChangeIsSaid) {
  for (const char* said :
       {"\"EOF\" -> EOF_", "\"assert\" -> assert_", "\"EINTR\" -> EINTR_",
        "\"EXIT_FAILURE\" -> EXIT_FAILURE_", "\"SIZE_MAX\" -> SIZE_MAX_", "\"and\" -> and_",
        "\"class\" -> class_", "\"new\" -> new_", "\"true\" -> true_", "\"NDEBUG\" -> NDEBUG_",
        "\"_Bool\" -> E_Bool", "\"__x\" -> E_x", "\"CAF__\" -> CAF_"})
    EXPECT_NE(said_.find(said), std::string::npos) << said;
  const std::string prefixed = producttest::Slurp(File("prefixed.h"));
  EXPECT_NE(prefixed.find("\n#define APP_EOF "), std::string::npos);
  EXPECT_NE(prefixed.find("\n#define APP_and "), std::string::npos);
  const std::string lookups = producttest::Slurp(File("lookups.h"));
  EXPECT_NE(lookups.find("\nconst char *text(int);\nconst char *name(int);\n"), std::string::npos)
      << lookups;
}

INSTANTIATE_TEST_SUITE_P(Modes, LibraryNames, testing::ValuesIn(ctools::StrictModes()),
                         [](const testing::TestParamInfo<ctools::CMode>& mode) {
                           std::string name = mode.param.Name;
                           std::replace(name.begin(), name.end(), '+', 'p');
                           return name;
                         });

}  // namespace
