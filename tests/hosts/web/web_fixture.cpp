// Writes what the web page's tests compare the page with, from the native build: the title page
// at rest as the headless program shows it (its text cells and the window host's frame of it),
// the cells of the main menu and the closing pages, and the worked example (its answers, where
// each field opens, and the report it gives).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/program_start.h"
#include "hosts/headless/headless.h"
#include "hosts/pixels/frame.h"
#include "hosts/pixels/picture.h"
#include "screen/screen_images.h"
#include "tests/forms/application_cases.h"
#include "tests/forms/application_driver.h"

#ifndef VEQ_WEB_FIXTURE_DIR
#error "VEQ_WEB_FIXTURE_DIR must name the folder to write to"
#endif

namespace {

namespace fs = std::filesystem;
using namespace forms_test;

void WriteFile(const std::string& name, const void* data, size_t size) {
  std::ofstream out(fs::path(VEQ_WEB_FIXTURE_DIR) / name, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  ASSERT_TRUE(out.good()) << "cannot write " << name;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool ShowsImage(const headless::Session& s, const ScreenImage& image) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const int at = ((row - 1) * 80 + col - 1) * 2;
      if (s.CharAt(col, row) != image.Cells[at] || s.AttrAt(col, row) != image.Cells[at + 1])
        return false;
    }
  }
  return true;
}

// The title page once it has faded in and waits for a key, with a mouse as the page has one:
// its frame as RGBA bytes, the canvas's own order.
TEST(WebFixture, TitleFrame) {
  fs::create_directories(VEQ_WEB_FIXTURE_DIR);
  headless::Session s(VeqMain, {.Mouse = true});
  ASSERT_TRUE(s.WaitForText("VeQ Application Generator 1.21", 1, 1));
  const std::array<uint8_t, 768> palette = s.Dac();
  ASSERT_TRUE(s.RunUntil([&] { return ShowsImage(s, TitleScreen) && s.Dac() == palette; }, 10000,
                         "the title page faded in"));
  ASSERT_TRUE(s.WaitUntilIdle());
  // The window host's picture of it: the indexed picture in the frame's colours.
  const pc::Display frame = pc::CurrentDisplay();
  static pixels::IndexedPicture picture;
  pixels::PictureSources sources;
  pixels::CellMask changed;
  // Nothing on the title blinks, so the page's frame of it is the same at any moment.
  ASSERT_FALSE(pixels::UpdatePicture(frame, picture, sources, changed));
  std::vector<uint32_t> pixels(pixels::kFramePixels);
  pixels::ColourPicture(picture, pixels::ColoursOf(frame), pixels.data());
  std::vector<uint8_t> rgba;
  for (uint32_t p : pixels)
    rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 0xFF});
  WriteFile("title.rgba", rgba.data(), rgba.size());
  WriteFile("title.cells", TitleScreen.Cells, sizeof TitleScreen.Cells);
  WriteFile("main_menu.cells", MainMenuScreen.Cells, sizeof MainMenuScreen.Cells);
  WriteFile("thanks.cells", ThanksScreen.Cells, sizeof ThanksScreen.Cells);
  WriteFile("board.cells", BoardScreen.Cells, sizeof BoardScreen.Cells);
}

// The worked example as JSON: answers, fields (column and row from 1, width, kind, what the
// field opens with) and the report's lines (its date line is the day's on the page).
TEST(WebFixture, WorkedExample) {
  fs::create_directories(VEQ_WEB_FIXTURE_DIR);
  const ApplicationCase& c = ApplicationCases()[0];
  const FormLayout& form = LayoutOf(c.Position);
  ASSERT_EQ(form.Fields.size(), c.Answers.size());
  std::string json = "{\"title\": " + Quoted(form.Title) + ",\n \"fields\": [\n";
  for (size_t i = 0; i < form.Fields.size(); ++i) {
    const FieldLayout& f = form.Fields[i];
    json += "  {\"answer\": " + Quoted(c.Answers[i]) + ", \"col\": " + std::to_string(f.Col) +
            ", \"row\": " + std::to_string(f.Row) + ", \"width\": " + std::to_string(f.Width) +
            ", \"yesno\": " + (f.Type == FieldType::YesNo ? "true" : "false") +
            ", \"opens\": " + Quoted(f.Opens) + "}" + (i + 1 < form.Fields.size() ? ",\n" : "\n");
  }
  json += " ],\n \"report\": [\n";
  for (size_t i = 0; i < c.Report.size(); ++i)
    json += "  " + Quoted(c.Report[i]) + (i + 1 < c.Report.size() ? ",\n" : "\n");
  json += " ]\n}\n";
  WriteFile("worked_example.json", json.data(), json.size());
}

}  // namespace
