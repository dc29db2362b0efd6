// The catalogue exports of the built plug-ins, looked up by name the way the host does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "imagelib/ImageExports.h"
#include "platform/files/DynamicLibrary.h"
#include "tests/imagelib/ImageTestDirs.h"
#include "tests/imagelib/PluginLoader.h"

namespace {

// Loads each built image plug-in and checks its catalogue exports against a table: the generator
// count, each generator's description and prefix, the null answers outside the table, the
// configuration query and the configuration calls that do nothing. One Catalogue row drives each
// run of the parameterised test. That test fetches the exports by name through the same lookup the
// host uses and stops the case if any of them is missing. A second test checks that export lookup
// ignores the case of the name.
struct Catalogue {
    int number;
    std::vector<std::string> names;
    std::vector<std::string> prefixes;
};

// One row per plug-in; names[i] and prefixes[i] belong to generator i + 1, so both vectors need
// the same length, which is also the count Image_Number must return.
const Catalogue kCatalogues[] = {
    {1,
     {"Droplets", "Random Blobs", "Random Lines", "Musical Grid", "Sparks", "The Dance",
      "Light Rays", "Black Hole"},
     {"Drops_", "Blobs_", "Lines_", "Grid_", "Sparks_", "Dance_", "Rays_", "BlkHole_"}},
    {2,
     {"Rain", "Laser Spirals", "The Rose", "Color Cube", "Spiral Carpet"},
     {"Rain_", "Spiral_", "Rose_", "Cycle_", "Carpet_"}},
};

// Names the case in test output (and in the test's name as CTest lists it).
void PrintTo(const Catalogue& catalogue, std::ostream* out) {
    *out << "SV_IMG" << catalogue.number;
}

class CatalogueTest : public ::testing::TestWithParam<Catalogue> {
  protected:
    svtest::ImageTestDirs dirs_;
};

TEST_P(CatalogueTest, AnswersTheTable) {
    const Catalogue& expected = GetParam();
    // Loads the plug-in whose number the row gives, e.g. 1 for SV_IMG1; the fixture's dirs_ is
    // already constructed when this body runs.
    svtest::Plugin plugin(expected.number);
    const auto number = plugin.Get<sv::ImageNumberFunction>("Image_Number");
    const auto description = plugin.Get<sv::ImageTextFunction>("Image_Description");
    const auto prefix = plugin.Get<sv::ImageTextFunction>("Image_Prefix");
    const auto canConfig = plugin.Get<sv::ImageCanConfigFunction>("Image_CanConfig");
    // All later calls go through these pointers, so a missing export ends the case here instead of
    // crashing on a null call.
    ASSERT_TRUE(number && description && prefix && canConfig);

    const auto count = static_cast<int16_t>(expected.names.size());
    EXPECT_EQ(number(), count);
    // Generator numbers are 1-based, so n = 1 reads index 0 of both vectors.
    for (int16_t n = 1; n <= count; ++n) {
        ASSERT_NE(description(n), nullptr);
        EXPECT_EQ(description(n), expected.names[n - 1]);
        ASSERT_NE(prefix(n), nullptr);
        EXPECT_EQ(prefix(n), expected.prefixes[n - 1]);
    }
    // Numbers just outside the table on both sides, plus the int16 maximum; for SV_IMG1, count + 1
    // is 9.
    for (int16_t outside : {int16_t(0), int16_t(count + 1), int16_t(-1), int16_t(32767)}) {
        EXPECT_EQ(description(outside), nullptr) << outside;
        EXPECT_EQ(prefix(outside), nullptr) << outside;
    }
    // Image_CanConfig answers 1 for any number, inside the table or not, negative or far beyond
    // it.
    for (int16_t n : {int16_t(-5), int16_t(0), int16_t(1), int16_t(count + 1), int16_t(400)}) {
        EXPECT_EQ(canConfig(n), 1) << n;
    }
    // The dialog export and, for a number outside the table, a configuration call that does
    // nothing (no display is needed for that).
    EXPECT_NE(sv::FindExport(plugin.Handle(), "SbCfgDialog"), nullptr);
    const auto config = plugin.Get<sv::ImageConfigFunction>("Image_Config");
    ASSERT_NE(config, nullptr);
    // Both 0 and count + 1 lie outside the table, so the null names pointer is never needed.
    config(0, 0, 0xFFFF, nullptr);
    config(0, static_cast<int16_t>(count + 1), 0xFFFF, nullptr);
}

// The name generator gives each case a name such as SV_IMG2, matching what PrintTo prints.
INSTANTIATE_TEST_SUITE_P(BothLibraries, CatalogueTest, ::testing::ValuesIn(kCatalogues),
                         [](const auto& info) {
                             return "SV_IMG" + std::to_string(info.param.number);
                         });

// Export names looked up in any mix of case must resolve, here for every Grid_ export of SV_IMG1
// and for one library-wide export.
TEST(CatalogueLookupTest, MixedCaseNamesFindTheUpperCaseExports) {
    svtest::ImageTestDirs dirs;
    svtest::Plugin plugin(1);
    const char* suffixes[] = {"Init",   "AssignColors", "DisplaySize", "Key",   "Idle",
                              "NoteOn", "NoteOff",      "AllNotesOff", "DeInit"};
    for (const char* suffix : suffixes) {
        EXPECT_NE(sv::FindExport(plugin.Handle(), std::string("Grid_") + suffix), nullptr)
            << suffix;
        EXPECT_NE(sv::FindExport(plugin.Handle(), std::string("gRiD_") + suffix), nullptr)
            << suffix;
    }
    EXPECT_NE(sv::FindExport(plugin.Handle(), "image_number"), nullptr);
}

}  // namespace
