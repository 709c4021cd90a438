// Where the text's font comes from, and what is said when there is none.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <unistd.h>

#include "TestScenes.h"
#include "app/desktop/FontLocator.h"
#include "app/desktop/OffscreenRenderer.h"

namespace DesktopTests {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so a test starts with a folder holding one
// file, Sans.ttf, and may add more files without tidying up: the destructor removes the folder
// with everything in it.
class FontLocatorTest : public ::testing::Test {
protected:
    FontLocatorTest() {
        // The folder has to exist before Touch runs, because an ofstream does not create missing
        // directories and a failed open would pass silently here.
        fs::create_directories(folder);
        Touch(regular);
    }
    ~FontLocatorTest() override { fs::remove_all(folder); }
    // The content is plain text on purpose. The tests below expect LocateFont to accept such a
    // file, so it is the renderer, not the search, that finds out whether a file can be used as a
    // font.
    static void Touch(const fs::path& file) { std::ofstream(file) << "not really a font"; }

    // The process id keeps test processes that run at the same time out of each other's folder.
    // The folder must stay declared above the regular font, whose initialiser reads it: members
    // are initialised in declaration order.
    fs::path folder = fs::temp_directory_path() / ("mv-fonts-" + std::to_string(getpid()));
    fs::path regular = folder / "Sans.ttf";
};

TEST_F(FontLocatorTest, SearchOrderAndFailures) {
    struct Case {
        const char* name;
        // Filled in the order setting, fontconfig match, known paths, which is also the order in
        // which the cases expect them to be tried.
        Desktop::FontSearch search;
        // No value means the search must fail, and then the error has to contain errorMentions;
        // for a case that finds a font, errorMentions is not read.
        std::optional<fs::path> found;
        const char* errorMentions;
    };
    const fs::path missing = folder / "missing.ttf";
    const std::vector<Case> cases = {
        {"setting wins",
         {regular.string(), [] { return std::optional<std::string>("/elsewhere.ttf"); }, {}},
         regular,
         ""},
        {"setting to nothing is an error, not a fallback",
         {missing.string(), nullptr, {regular}},
         std::nullopt,
         "MV_FONT"},
        {"setting to a non-font file", {folder.string(), nullptr, {regular}}, std::nullopt, "MV_FONT"},
        {"fontconfig's match",
         {std::nullopt, [&] { return std::optional<std::string>(regular.string()); }, {}},
         regular,
         ""},
        {"a stale fontconfig match falls through to the known paths",
         {std::nullopt, [&] { return std::optional<std::string>(missing.string()); }, {missing, regular}},
         regular,
         ""},
        {"nothing anywhere", {std::nullopt, [] { return std::nullopt; }, {missing}}, std::nullopt, "fonts-dejavu-core"},
    };
    for (const Case& c : cases) {
        const Desktop::FontLookup lookup = Desktop::LocateFont(c.search);
        if (c.found) {
            // A fatal check, because the next line dereferences the files.
            ASSERT_TRUE(lookup.files) << c.name << ": " << lookup.error;
            EXPECT_EQ(lookup.files->regular, *c.found) << c.name;
        } else {
            EXPECT_FALSE(lookup.files) << c.name;
            EXPECT_NE(lookup.error.find(c.errorMentions), std::string::npos) << c.name << ": " << lookup.error;
            // A failed search must give its reason without a line break.
            EXPECT_EQ(lookup.error.find('\n'), std::string::npos) << "one line";
        }
    }
}

// Without a bold file the regular path stands in for it, so bold is still filled. The same search
// is run twice and must see the file added in between, so an answer may not be kept from the first
// call.
TEST_F(FontLocatorTest, BoldFaceBesideTheRegularOneIsUsedWhenThere) {
    Desktop::FontSearch search{regular.string(), nullptr, {}};
    EXPECT_EQ(Desktop::LocateFont(search).files->bold, regular);
    Touch(folder / "Sans-Bold.ttf");
    EXPECT_EQ(Desktop::LocateFont(search).files->bold, folder / "Sans-Bold.ttf");
}

TEST_F(FontLocatorTest, AFallbackForOtherScriptsIsFoundBesideTheFontOrLeftOut) {
    const fs::path cjk = folder / "Cjk.ttc";
    const fs::path missing = folder / "missing.ttc";
    Touch(cjk);
    using Match = std::function<std::optional<std::string>()>;
    // The path is captured by value, so the returned function owns its copy and stays valid after
    // the parameter is gone.
    auto matching = [](fs::path p) -> Match { return [p] { return std::optional<std::string>(p.string()); }; };
    struct Case {
        const char* name;
        Match match;
        std::vector<fs::path> known;
        std::optional<fs::path> fallback;
    };
    const std::vector<Case> cases = {
        {"fontconfig's match", matching(cjk), {}, cjk},
        {"a stale match falls through to the known paths", matching(missing), {missing, cjk}, cjk},
        {"the regular font is no fallback", matching(regular), {}, std::nullopt},
        {"none anywhere is no error", nullptr, {missing}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The setting fixes the regular font in all cases, which leaves the fallback as the one
        // thing that varies.
        Desktop::FontSearch search{regular.string(), nullptr, {}};
        search.fallbackMatch = c.match;
        search.knownFallbackPaths = c.known;
        const Desktop::FontLookup lookup = Desktop::LocateFont(search);
        ASSERT_TRUE(lookup.files) << c.name << ": " << lookup.error;
        EXPECT_EQ(lookup.files->regular, regular) << c.name;
        // Both sides are optionals: an expected empty fallback matches only an empty one, so a
        // fallback equal to the regular font fails the third case.
        EXPECT_EQ(lookup.files->fallback, c.fallback) << c.name;
    }
}

TEST_F(FontLocatorTest, AFileThatIsNoFontFailsTheRendererWithAClearMessage) {
    std::string error;
    // The same fake file serves as regular and bold face. Create must return nothing and name both
    // the file and the setting that can replace it.
    EXPECT_FALSE(Desktop::OffscreenRenderer::Create({regular, regular}, error));
    EXPECT_NE(error.find(regular.string()), std::string::npos) << error;
    EXPECT_NE(error.find("MV_FONT"), std::string::npos) << error;
}

// fonts-dejavu-core is part of the setup, so fontconfig has DejaVu Sans to find.
TEST(FontconfigMatchTest, NamesAnInstalledDejaVuFile) {
    const Desktop::FontSearch search = Desktop::FontSearch::FromEnvironment();
    // The match is a callable that may be unset, as the nullptr cases above show; calling an empty
    // std::function would throw, so it is checked first.
    ASSERT_TRUE(search.fontconfigMatch);
    const std::optional<std::string> matched = search.fontconfigMatch();
    ASSERT_TRUE(matched);
    EXPECT_TRUE(fs::is_regular_file(*matched)) << *matched;
    EXPECT_NE(matched->find("DejaVuSans"), std::string::npos) << *matched;
}

// fonts-wqy-microhei is part of the setup, so fontconfig has a font with Chinese characters.
TEST(FontconfigMatchTest, FindsAnInstalledFallbackWithChineseCharacters) {
    const Desktop::FontLookup lookup = Desktop::LocateFont(Desktop::FontSearch::FromEnvironment());
    ASSERT_TRUE(lookup.files) << lookup.error;
    ASSERT_TRUE(lookup.files->fallback) << "install fonts-wqy-microhei (scripts/setup does)";
    EXPECT_TRUE(fs::is_regular_file(*lookup.files->fallback)) << *lookup.files->fallback;
    // A fallback that is the regular font again would add no characters.
    EXPECT_NE(*lookup.files->fallback, lookup.files->regular);
}

}  // namespace
}  // namespace DesktopTests
