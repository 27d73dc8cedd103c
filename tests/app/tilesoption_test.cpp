// The viewer's command line: the map file option beside the card option.
#include "app/options.h"

#include <gtest/gtest.h>

#include <optional>

namespace tovra
{
namespace
{

TEST(Options, TilesNamesTheMapFileOrForgetsItWhenEmpty)
{
    const struct {
        QStringList arguments;
        // The optional keeps an absent option (nullopt) apart from one given with an empty value
        // (an engaged, empty string).
        std::optional<QString> tileFile;
        bool error;
    } cases[] = {
        {{"tovra-viewer"}, std::nullopt, false},
        {{"tovra-viewer", "--tiles", "/maps/seoul.mbtiles"}, QString("/maps/seoul.mbtiles"), false},
        {{"tovra-viewer", "--tiles=seoul.mbtiles", "--card", "/media/card"},
         QString("seoul.mbtiles"),
         false},
        {{"tovra-viewer", "--tiles", ""}, QString(""), false},
        {{"tovra-viewer", "--tiles"}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Options o = Options::Parse(c.arguments);
        EXPECT_EQ(o.tileFile, c.tileFile);
        // Only the last case fails: a trailing --tiles has no value to take, so an error is set
        // while tileFile stays nullopt.
        EXPECT_EQ(!o.error.isEmpty(), c.error);
    }
    // With "=" the value ends inside its own argument, so the --card after it must still be read
    // as an option.
    EXPECT_EQ(Options::Parse({"tovra-viewer", "--tiles=a", "--card", "/media/card"}).cardFolder,
              "/media/card");
}

} // namespace
} // namespace tovra
