/*
 * Checks that window geometry written by save_window_geometry reads back unchanged through
 * load_window_geometry, that saving creates a missing config folder, and that loading gives
 * nullopt for files it cannot use and repairs values it can. Each test gets its own folder from
 * mkdtemp. file() points two levels inside that folder, so tests that write files by hand create
 * the parent first.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "shell/window_geometry.h"

namespace fs = std::filesystem;
using tovek::WindowGeometry;

namespace {

class WindowGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tovek-geometry-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array.
    dir_ = fs::path(::mkdtemp(pattern));
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& text) {
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // closed before any load reads it.
    std::ofstream(file()) << text;
    return file();
  }
  fs::path file() const { return dir_ / "kr.tovek.English/window.json"; }

  fs::path dir_;
};

TEST_F(WindowGeometryTest, SavesAndRestoresEveryRememberedProperty) {
  fs::create_directories(file().parent_path());
  const WindowGeometry cases[] = {
      {.width = 1100, .height = 700, .x = 60, .y = -20, .maximized = true, .fullscreen = false},
      {.width = 1280,
       .height = 800,
       .x = std::nullopt,
       .y = std::nullopt,
       .maximized = false,
       .fullscreen = true},
  };
  for (const auto& geometry : cases) {
    ASSERT_TRUE(tovek::save_window_geometry(file(), geometry).has_value());
    EXPECT_EQ(tovek::load_window_geometry(file()), geometry);
  }
}

TEST_F(WindowGeometryTest, SavingCreatesTheConfigFolder) {
  ASSERT_TRUE(tovek::save_window_geometry(file(), {.width = 1000, .height = 640, .x = {}, .y = {}})
                  .has_value());
  EXPECT_TRUE(fs::exists(file()));
}

TEST_F(WindowGeometryTest, UnusableFilesGiveNothingSoTheWindowOpensCentred) {
  EXPECT_EQ(tovek::load_window_geometry(file()), std::nullopt);  // missing
  fs::create_directories(file().parent_path());
  for (const char* text :
       {"", "not json", "[]", R"({"width": 1000})", R"({"width": "1000", "height": 700})",
        R"({"width": 0, "height": 700})", R"({"width": 1000, "height": 1e9})"}) {
    write(text);
    EXPECT_EQ(tovek::load_window_geometry(file()), std::nullopt) << text;
  }
}

TEST_F(WindowGeometryTest, RaisesSizesBelowTheMinimumAndDropsHalfAPosition) {
  fs::create_directories(file().parent_path());
  // 300 by 200 comes back as 980 by 620, an x without a y drops both, and a string for maximized
  // reads as false.
  write(R"({"width": 300, "height": 200, "x": 5, "maximized": "yes"})");
  const auto geometry = tovek::load_window_geometry(file());
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(geometry->width, 980);
  EXPECT_EQ(geometry->height, 620);
  EXPECT_EQ(geometry->x, std::nullopt);
  EXPECT_EQ(geometry->y, std::nullopt);
  EXPECT_FALSE(geometry->maximized);
}

}  // namespace
