// imagegen: turns the readable sources of the screen images into what the program and the
// text-art editors use.
//
//   imagegen --cpp OUT.cpp SOURCE...   one C++ file defining the ScreenImage of every source
//   imagegen --bin SOURCE OUT.bin      the raw 4000-byte screen (.bin, as text-art editors open)
//   imagegen --bins DIR SOURCE...      DIR/<name of source>.bin for every source
//   imagegen --check SOURCE...         only reads and checks the sources
//
// A source (screen/images/*.img) is UTF-8 text with four parts, in any order:
//
//   image TitleScreen          the name of the ScreenImage constant it defines
//
//   legend                     one colour key a line: key, attribute byte in hex, a note
//   . 0F  blank, white on black
//   1 01  blue outline
//
//   glyphs                     25 rows, each "|" + exactly 80 characters + "|"
//   |█▀▀▄  ...                                                                     |
//
//   colours                    25 rows, each "|" + exactly 80 colour keys + "|"
//   |1111  ...                                                                     |
//
// Glyph rows hold the Unicode glyph of each cell's code page 437 character (a blank is a
// space); colour rows hold one legend key per cell, the cell's attribute (foreground in the low
// four bits, background in the next three). The bars make trailing blanks visible and keep
// editors from trimming them. Lines starting with "#" and empty lines are comments anywhere
// (handy for column rulers). A key is any printable ASCII character except blank and "#".
//
// Every mistake is an error with the file and line: a row that is not 80 cells wide, a layer
// that has not 25 rows, a glyph code page 437 has no code for, a key the legend lacks, a
// legend entry that sets the blink bit (bit 7). Nothing is written unless every source is
// sound; a broken one ends the tool with exit code 1, which stops the build.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

struct Image {
  std::string Path;
  std::string Name;
  uint8_t Cells[kRows * kColumns * 2] = {};
};

struct SourceError {
  std::string Message;
};

[[noreturn]] void Fail(const std::string& path, int line, const std::string& what) {
  std::ostringstream message;
  message << path;
  if (line > 0) message << ":" << line;
  message << ": " << what;
  throw SourceError{message.str()};
}

// Decodes strict UTF-8; returns false on a malformed sequence.
bool DecodeUtf8(const std::string& text, std::u32string& out) {
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      c = lead & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size() && extra > 0) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out.push_back(c);
    i += extra + 1;
  }
  return true;
}

std::string Trimmed(const std::string& line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) --end;
  return line.substr(0, end);
}

bool IsIdentifier(const std::string& name) {
  if (name.empty() || !(isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
    return false;
  for (char c : name)
    if (!(isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

std::string Hex(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value);
  return text;
}

struct Row {
  int Line;
  std::u32string Cells;
};

// What a source holds as it is read: its name, its legend and its two layers' rows.
struct Source {
  enum class Part { None, Legend, Glyphs, Colours };
  std::string Path;
  Part Current = Part::None;
  std::string Name;
  int NameLine = 0;
  int Legend[128];
  int LegendLine[128];
  std::vector<Row> Glyphs, Colours;

  explicit Source(const std::string& path) : Path(path) {
    for (int k = 0; k < 128; ++k) Legend[k] = -1, LegendLine[k] = 0;
  }
};

// A "|...|" row of the layer being read.
void ReadRow(Source& source, const std::string& line, int line_number) {
  const std::string& path = source.Path;
  if (source.Current != Source::Part::Glyphs && source.Current != Source::Part::Colours)
    Fail(path, line_number, "a row outside the \"glyphs\" and \"colours\" layers");
  Row row{line_number, {}};
  std::u32string text;
  if (!DecodeUtf8(line, text)) Fail(path, line_number, "the line is not valid UTF-8");
  bool glyphs = source.Current == Source::Part::Glyphs;
  std::vector<Row>& layer = glyphs ? source.Glyphs : source.Colours;
  std::string row_name = std::string(glyphs ? "glyph" : "colour") + " row ";
  int number = static_cast<int>(layer.size()) + 1;
  if (text.size() < 2 || text.back() != U'|')
    Fail(path, line_number, row_name + std::to_string(number) + " does not end with \"|\"");
  row.Cells = text.substr(1, text.size() - 2);
  if (static_cast<int>(row.Cells.size()) != kColumns)
    Fail(path, line_number,
         row_name + std::to_string(number) + " is " + std::to_string(row.Cells.size()) +
             " cells wide, expected " + std::to_string(kColumns));
  if (number > kRows)
    Fail(path, line_number,
         std::string("more than ") + std::to_string(kRows) + " " + (glyphs ? "glyph" : "colour") +
             " rows");
  layer.push_back(row);
}

// A legend line: key, blank, attribute in hex, note.
void ReadLegendLine(Source& source, const std::string& line, int line_number) {
  const std::string& path = source.Path;
  unsigned char key = static_cast<unsigned char>(line[0]);
  if (key <= ' ' || key >= 127 || line.size() < 4 || line[1] != ' ')
    Fail(path, line_number, "a legend line is: key, blank, attribute in hex, note");
  std::string value;
  std::istringstream(line.substr(2)) >> value;
  if (value.size() == 3 && (value[2] == 'h' || value[2] == 'H')) value.pop_back();
  if (value.size() != 2 || !isxdigit(static_cast<unsigned char>(value[0])) ||
      !isxdigit(static_cast<unsigned char>(value[1])))
    Fail(path, line_number,
         "the attribute of key '" + std::string(1, key) + "' is not two hex digits");
  int attribute = std::stoi(value, nullptr, 16);
  if (attribute & 0x80)
    Fail(path, line_number,
         "key '" + std::string(1, key) + "' is " + Hex(attribute) +
             ", which sets bit 7 (blink or bright background)");
  if (source.Legend[key] >= 0)
    Fail(path, line_number,
         "key '" + std::string(1, key) + "' is already defined on line " +
             std::to_string(source.LegendLine[key]));
  source.Legend[key] = attribute;
  source.LegendLine[key] = line_number;
}

// A line that names the image or starts a part; false for any other line.
bool ReadHeading(Source& source, const std::string& line, int line_number) {
  const std::string& path = source.Path;
  std::istringstream words(line);
  std::string word;
  words >> word;
  if (word == "image" && line.find(' ') != std::string::npos) {
    std::string name, rest;
    words >> name;
    if (!IsIdentifier(name) || (words >> rest))
      Fail(path, line_number, "\"image\" takes one C++ name");
    if (source.NameLine) Fail(path, line_number, "a second \"image\" line");
    source.Name = name;
    source.NameLine = line_number;
  } else if (line == "legend") {
    source.Current = Source::Part::Legend;
  } else if (line == "glyphs") {
    if (!source.Glyphs.empty()) Fail(path, line_number, "a second \"glyphs\" layer");
    source.Current = Source::Part::Glyphs;
  } else if (line == "colours") {
    if (!source.Colours.empty()) Fail(path, line_number, "a second \"colours\" layer");
    source.Current = Source::Part::Colours;
  } else {
    return false;
  }
  return true;
}

// The name and both layers are all there, each layer 25 rows.
void CheckComplete(const Source& source) {
  const std::string& path = source.Path;
  if (!source.NameLine) Fail(path, 0, "no \"image NAME\" line");
  if (source.Glyphs.size() != static_cast<size_t>(kRows))
    Fail(path, source.Glyphs.empty() ? 0 : source.Glyphs.back().Line,
         "the glyph layer has " + std::to_string(source.Glyphs.size()) + " rows, expected " +
             std::to_string(kRows));
  if (source.Colours.size() != static_cast<size_t>(kRows))
    Fail(path, source.Colours.empty() ? 0 : source.Colours.back().Line,
         "the colour layer has " + std::to_string(source.Colours.size()) + " rows, expected " +
             std::to_string(kRows));
}

// The cells: each glyph's code page 437 code with its colour key's attribute.
Image Compose(const Source& source) {
  Image image;
  image.Path = source.Path;
  image.Name = source.Name;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      char32_t glyph = source.Glyphs[r].Cells[c];
      int code = pc::UnicodeToCp437(glyph);
      if (code < 0) {
        char text[16];
        std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(glyph));
        Fail(source.Path, source.Glyphs[r].Line,
             "column " + std::to_string(c + 1) + ": " + text + " has no code page 437 code");
      }
      char32_t key = source.Colours[r].Cells[c];
      if (key >= 128 || source.Legend[key] < 0)
        Fail(source.Path, source.Colours[r].Line,
             "column " + std::to_string(c + 1) + ": colour key '" +
                 (key < 128 ? std::string(1, static_cast<char>(key)) : std::string("?")) +
                 "' is not in the legend");
      image.Cells[(r * kColumns + c) * 2] = static_cast<uint8_t>(code);
      image.Cells[(r * kColumns + c) * 2 + 1] = static_cast<uint8_t>(source.Legend[key]);
    }
  }
  return image;
}

Image ReadSource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, 0, "cannot open the file");
  Source source(path);
  std::string raw;
  int line_number = 0;
  while (std::getline(in, raw)) {
    ++line_number;
    std::string line = Trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '|') {
      ReadRow(source, line, line_number);
    } else if (!ReadHeading(source, line, line_number)) {
      if (source.Current != Source::Part::Legend)
        Fail(path, line_number, "unexpected line \"" + line + "\"");
      ReadLegendLine(source, line, line_number);
    }
  }
  CheckComplete(source);
  return Compose(source);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Writes the whole text to a temporary file beside `path` and renames it into place, so that
// a failed run never leaves half a file behind.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::string CppSource(const std::vector<Image>& images) {
  std::ostringstream out;
  out << "// Generated by imagegen from the image sources; edit those, not this file.\n"
         "#include \"screen/screen_images.h\"\n";
  for (const Image& image : images) {
    out << "\n// " << image.Path << "\n";
    out << "const ScreenImage " << image.Name << " = {{\n";
    for (int i = 0; i < kRows * kColumns * 2; ++i) {
      if (i % 16 == 0) out << "   ";
      char byte[8];
      std::snprintf(byte, sizeof byte, " 0x%02X,", image.Cells[i]);
      out << byte;
      if (i % 16 == 15) out << "\n";
    }
    out << "}};\n";
  }
  return out.str();
}

std::string Bytes(const Image& image) {
  return std::string(reinterpret_cast<const char*>(image.Cells), sizeof image.Cells);
}

int Usage() {
  std::cerr << "usage: imagegen --cpp OUT.cpp SOURCE...\n"
               "       imagegen --bin SOURCE OUT.bin\n"
               "       imagegen --bins DIR SOURCE...\n"
               "       imagegen --check SOURCE...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  std::string mode = args[0];
  std::vector<std::string> sources;
  std::string target;
  if (mode == "--cpp" || mode == "--bins") {
    if (args.size() < 3) return Usage();
    target = args[1];
    sources.assign(args.begin() + 2, args.end());
  } else if (mode == "--bin") {
    if (args.size() != 3) return Usage();
    sources = {args[1]};
    target = args[2];
  } else if (mode == "--check") {
    if (args.size() < 2) return Usage();
    sources.assign(args.begin() + 1, args.end());
  } else {
    return Usage();
  }

  std::vector<Image> images;
  try {
    for (const std::string& source : sources) {
      images.push_back(ReadSource(source));
      for (size_t k = 0; k + 1 < images.size(); ++k)
        if (images[k].Name == images.back().Name)
          Fail(source, 0, "image " + images.back().Name + " is also defined in " + images[k].Path);
    }
  } catch (const SourceError& error) {
    std::cerr << "imagegen: " << error.Message << "\n";
    return 1;
  }

  bool written = true;
  if (mode == "--cpp") {
    written = WriteFile(target, CppSource(images));
  } else if (mode == "--bin") {
    written = WriteFile(target, Bytes(images[0]));
  } else if (mode == "--bins") {
    for (const Image& image : images)
      written = written && WriteFile(target + "/" + BaseName(image.Path) + ".bin", Bytes(image));
  }
  if (!written) {
    std::cerr << "imagegen: cannot write " << target << "\n";
    return 1;
  }
  return 0;
}
