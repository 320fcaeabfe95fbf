// A conversion that cannot have its zero block tells the user and leaves no output.
#include <gtest/gtest.h>

#include <filesystem>

#include "failing_memory.h"
#include "flatimg.h"
#include "image_files.h"
#include "temp_folder.h"

TEST(OutOfMemory, TheZeroBlockFailureIsShownAndNoOutputIsMade) {
  TempFolder folder;
  const std::string source = folder.path("disk.dcp");
  // Track 0 alone is flagged, so the other tracks have to be filled with zeros.
  writeFile(source, dcpImage(1, {0}));
  unsigned char trackBuffer[kTrackSize];
  // Set after the source is written, so that the first portAllocate of the conversion fails.
  allocationsLeft = 0;
  testing::internal::CaptureStderr();
  const int result =
      ConvertImage(source.c_str(), ImageTypeOf(source.c_str(), FrontEnd::kDialog), trackBuffer);
  const std::string messages = testing::internal::GetCapturedStderr();
  // The limit is global; it is lifted before the checks so that later tests can allocate again.
  allocationsLeft = -1;
  EXPECT_EQ(result, 1);
  EXPECT_EQ(failureReason, nullptr);
  EXPECT_EQ(messages, "flatimg: " + source + ": cannot allocate memory\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path("disk.xdf")));
}
