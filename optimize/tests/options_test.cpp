// The defaults of "Reduce file size" and the optimiser's error texts.
#include <gtest/gtest.h>

#include "folvex/optimize/options.h"

namespace {

using namespace folvex_optimize;

// The image tests rely on these numbers: an image at 500 ppi is above 225 and is brought to 150,
// while one at 100 keeps its size. Changing a default here changes their expected widths.
TEST(OptimizeOptions, ReduceFileSizeDefaults) {
  const OptimizeOptions o = reduce_file_size_defaults();
  for (const ImageSettings *s : {&o.colour, &o.grey}) {
    EXPECT_EQ(s->target_ppi, 150);
    EXPECT_EQ(s->above_ppi, 225);
    EXPECT_EQ(s->compression, Compression::jpeg(60));
    EXPECT_TRUE(s->downsample);
  }
  EXPECT_TRUE(o.discard_thumbnails);
  EXPECT_TRUE(o.discard_alternates);
  EXPECT_TRUE(o.flate_streams);
  EXPECT_TRUE(o.remove_invalid_links);
  EXPECT_TRUE(o.remove_unreferenced_dests);
  // Tags and print settings stay unless the caller asks for their removal.
  EXPECT_FALSE(o.discard_tags);
  EXPECT_FALSE(o.discard_print_settings);
}

TEST(OptimizeError, DisplayTexts) {
  EXPECT_EQ(OptimizeError::no_page_tree().message(), "the document has no page tree");
  EXPECT_EQ(OptimizeError::cancelled().message(), "the optimization was cancelled");
  // An error from the cos layer must keep its own text, with nothing added.
  EXPECT_EQ(OptimizeError::from_cos(folvex_cos::CosError::not_dictionary(7, 0)).message(),
            folvex_cos::CosError::not_dictionary(7, 0).message());
}

} // namespace
