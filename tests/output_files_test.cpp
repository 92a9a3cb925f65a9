// Outputs that go in place together or not at all, and temporaries that
// follow their folder: the files room in one process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/files/commit_together.h"
#include "app/files/output_file.h"
#include "app/files/staged_folder.h"
#include "app/files/temporary_files.h"
#include "app/process_end/process_end.h"
#include "tests/support.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;

void write(const fs::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

std::vector<std::string> temporariesIn(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".velkor-")) found.push_back(entry.path());
  }
  return found;
}

// An output written with `text`, ready to be put in place.
std::unique_ptr<OutputFile> finished(const fs::path& path, const std::string& text) {
  auto file = std::make_unique<OutputFile>(path);
  std::fputs(text.c_str(), file->stream());
  file->finish();
  return file;
}

ino_t inodeOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(CommitTogether, AFailedRenameTakesBackEveryOutputPutInPlaceBeforeIt) {
  // Which of three outputs fails: its folder is gone by then.
  for (int failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE(failing);
    const TempDir dir;
    for (const char* folder : {"a", "b", "c"}) fs::create_directory(dir / folder);
    write(dir / "b/old", "old");
    fs::create_hard_link(dir / "b/old", dir / "other-link");
    const ino_t oldInode = inodeOf(dir / "b/old");
    std::vector<std::unique_ptr<OutputFile>> outputs;
    outputs.push_back(finished(dir / "a/new", "new"));
    outputs.push_back(finished(dir / "b/old", "replaced"));
    outputs.push_back(finished(dir / "c/new", "new"));
    fs::rename(dir / std::string(1, static_cast<char>('a' + failing)),
               dir / (std::string(1, static_cast<char>('a' + failing)) + "-moved"));
    {
      CommitTogether together;
      EXPECT_THROW(
          {
            for (auto& output : outputs) output->publish();
          },
          std::runtime_error);
    }
    outputs.clear();
    for (const char* name : {"a/new", "c/new", "a-moved/new", "c-moved/new"}) EXPECT_FALSE(fs::exists(dir / name));
    const fs::path old = failing == 1 ? dir / "b-moved/old" : dir / "b/old";
    EXPECT_EQ(readFile(old), "old");
    EXPECT_EQ(inodeOf(old), oldInode);
    EXPECT_EQ(readFile(dir / "other-link"), "old");
    EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
  }
}

TEST(CommitTogether, ACompletedCommitKeepsTheNewFilesAndLetsTheOldOnesGo) {
  const TempDir dir;
  write(dir / "old", "old");
  fs::create_hard_link(dir / "old", dir / "other-link");
  std::vector<std::unique_ptr<OutputFile>> outputs;
  outputs.push_back(finished(dir / "old", "replaced"));
  outputs.push_back(finished(dir / "new", "new"));
  {
    CommitTogether together;
    for (auto& output : outputs) output->publish();
    together.complete();
  }
  EXPECT_EQ(readFile(dir / "old"), "replaced");
  EXPECT_EQ(readFile(dir / "new"), "new");
  // A new file: the old one's other names keep the old contents.
  EXPECT_EQ(readFile(dir / "other-link"), "old");
  EXPECT_EQ(fs::hard_link_count(dir / "other-link"), 1u);
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

TEST(CommitTogether, StagedFramesAreTakenBackWithTheRest) {
  const TempDir dir;
  fs::create_directory(dir / "gone");
  std::vector<std::uint8_t> bytes = {1, 2, 3};
  std::optional<StagedFolder> frames(std::in_place, dir / "made/frames");
  frames->add("frame-000001.png", bytes);
  auto sound = finished(dir / "gone/a.wav", "sound");
  fs::remove_all(dir / "gone");
  {
    CommitTogether together;
    frames->publish();
    EXPECT_TRUE(fs::exists(dir / "made/frames/frame-000001.png"));
    EXPECT_THROW(sound->publish(), std::runtime_error);
  }
  // And the folders made for them.
  EXPECT_FALSE(fs::exists(dir / "made"));
}

TEST(CommitTogether, KeepsAnyNumberOfReplacedFramesAndBringsThemAllBack) {
  constexpr int kFrames = 100;  // more than temporaries are listed at once
  for (const bool completed : {false, true}) {
    SCOPED_TRACE(completed);
    const TempDir dir;
    fs::create_directory(dir / "frames");
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    StagedFolder frames(dir / "frames");
    for (int frame = 0; frame < kFrames; ++frame) {
      const std::string name = "frame-" + std::to_string(frame);
      write(dir / "frames" / name, "old");
      frames.add(name, bytes);
    }
    {
      CommitTogether together;
      frames.publish();
      if (completed) together.complete();
    }
    for (int frame = 0; frame < kFrames; ++frame) {
      EXPECT_EQ(readFile(dir / "frames" / ("frame-" + std::to_string(frame))), completed ? "\x01\x02\x03" : "old");
    }
    EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
  }
}

TEST(CommitTogether, NewAndReplacedFramesInOneFolderAllComeBack) {
  // Frames new to the folder go in without anything kept; those that replace
  // a file or a link's file the careful way; taken back, the folder is as it was.
  for (const bool completed : {false, true}) {
    SCOPED_TRACE(completed);
    const TempDir dir;
    fs::create_directory(dir / "frames");
    write(dir / "elsewhere", "linked");
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    StagedFolder frames(dir / "frames");
    for (int frame = 0; frame < 6; ++frame) {
      const std::string name = "frame-" + std::to_string(frame);
      if (frame == 2) fs::create_symlink(dir / "elsewhere", dir / "frames" / name);
      if (frame == 3 || frame == 4) write(dir / "frames" / name, "old");
      frames.add(name, bytes);
    }
    // A file of a name the folder did not hold when the run began.
    write(dir / "frames/frame-5", "came meanwhile");
    {
      CommitTogether together;
      frames.publish();
      if (completed) together.complete();
    }
    const std::string made = "\x01\x02\x03";
    for (const int frame : {0, 1})
      EXPECT_EQ(fs::exists(dir / "frames" / ("frame-" + std::to_string(frame))), completed);
    if (completed) {
      EXPECT_EQ(readFile(dir / "frames/frame-0"), made);
    }
    EXPECT_TRUE(fs::is_symlink(dir / "frames/frame-2"));
    EXPECT_EQ(readFile(dir / "elsewhere"), completed ? made : "linked");
    for (const int frame : {3, 4}) {
      EXPECT_EQ(readFile(dir / "frames" / ("frame-" + std::to_string(frame))), completed ? made : "old");
    }
    EXPECT_EQ(readFile(dir / "frames/frame-5"), completed ? made : "came meanwhile");
    EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
  }
}

TEST(CommitTogether, AProcessEndedAtOnceTakesBackTheCommitItWasIn) {
  // What a handler does for a second signal or SIGQUIT between two renames.
  const TempDir dir;
  write(dir / "old", "old");
  fs::create_hard_link(dir / "old", dir / "other-link");
  const ino_t oldInode = inodeOf(dir / "old");
  fs::permissions(dir / "old", fs::perms::owner_read | fs::perms::owner_write);
  auto replacing = finished(dir / "old", "replaced");
  auto created = finished(dir / "new", "new");
  auto waiting = finished(dir / "later", "later");
  {
    CommitTogether together;
    replacing->publish();
    created->publish();
    runEmergencyCleanups();
    EXPECT_EQ(readFile(dir / "old"), "old");
    EXPECT_EQ(inodeOf(dir / "old"), oldInode);
    EXPECT_EQ(fs::hard_link_count(dir / "old"), 2u);
    EXPECT_EQ(fs::status(dir / "old").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(dir / "new"));
  }
  // Taken back once: the commit's own end finds nothing more to do.
  EXPECT_EQ(readFile(dir / "old"), "old");
  EXPECT_FALSE(fs::exists(dir / "later"));
}

TEST(Temporaries, FollowTheirFolderWhenItIsRenamed) {
  const TempDir dir;
  fs::create_directory(dir / "folder");
  {
    OutputFile file(dir / "folder/a.wav");
    fs::rename(dir / "folder", dir / "moved");
    EXPECT_EQ(temporariesIn(dir / "moved").size(), 1u);
  }
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
  // The list a signal handler empties names it by the folder too.
  fs::create_directory(dir / "folder");
  OutputFile file(dir / "folder/a.wav");
  std::optional<StagedFolder> frames(std::in_place, dir / "folder/new/frames");
  fs::rename(dir / "folder", dir / "moved-again");
  removeAllTemporaries();
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

TEST(Temporaries, AFailedRunRemovesTheFoldersItMadeForFramesButNoneThatWereThere) {
  const TempDir dir;
  fs::create_directory(dir / "there");
  {
    StagedFolder frames(dir / "there/new/deeper");
    EXPECT_TRUE(fs::is_directory(dir / "there/new/deeper"));
  }
  EXPECT_TRUE(fs::is_directory(dir / "there"));
  EXPECT_FALSE(fs::exists(dir / "there/new"));
  {
    StagedFolder frames(dir / "there/kept");
    frames.publish();
  }
  EXPECT_TRUE(fs::is_directory(dir / "there/kept"));
}

}  // namespace
}  // namespace velkor
