// Saving and restoring a rectangle of screen cells, with the retrace wait on a snowing adapter.
#include "input/typed_fields.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "screen/screen_writer.h"

namespace {

constexpr uint16_t kScreenBytes = pc::kTextBytes;

// The number of the count cells from offset that lie within the screen page.
uint16_t CellsOnScreen(uint16_t offset, uint16_t count) {
  const uint16_t start = VideoState.ScreenOffset;
  if (offset < start || offset >= start + kScreenBytes) return 0;
  const uint16_t room = static_cast<uint16_t>((start + kScreenBytes - offset) / 2);
  return count < room ? count : room;
}

uint16_t CellAddress(int x, int y) {
  return static_cast<uint16_t>(VideoState.ScreenOffset + (y - 1) * 160 + (x - 1) * 2);
}

// Walks the rectangle's rows, clipped to the screen; a cell keeps its place in the buffer
// whether or not its neighbours were clipped.
template <typename Copy>
void WalkRect(int x1, int y1, int x2, int y2, Copy copy) {
  const int w = x2 - x1 + 1;
  if (w <= 0) return;
  const int left = x1 < 1 ? 1 : x1;
  const int right = x2 > pc::kTextColumns ? pc::kTextColumns : x2;
  if (left > right) return;
  for (int y = y1 < 1 ? 1 : y1; y <= y2 && y <= pc::kTextRows; ++y)
    copy((y - y1) * w + (left - x1), CellAddress(left, y), static_cast<uint16_t>(right - left + 1));
}

}  // namespace

void ReadScreenCells(uint16_t offset, uint16_t* buffer, uint16_t count) {
  count = CellsOnScreen(offset, count);
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t address = static_cast<uint16_t>(offset + i * 2);
    if (!VideoState.SnowCheck) {
      buffer[i] = pc::PeekW(VideoState.ScreenSegment, address);
      continue;
    }
    pc::DisableInterrupts();
    WaitForRetraceWindow();
    const uint16_t cell = pc::PeekW(VideoState.ScreenSegment, address);
    pc::EnableInterrupts();
    buffer[i] = cell;
  }
}

void WriteScreenCells(const uint16_t* buffer, uint16_t offset, uint16_t count) {
  count = CellsOnScreen(offset, count);
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t address = static_cast<uint16_t>(offset + i * 2);
    const uint16_t cell = buffer[i];
    if (!VideoState.SnowCheck) {
      pc::PokeW(VideoState.ScreenSegment, address, cell);
      continue;
    }
    pc::DisableInterrupts();
    WaitForRetraceWindow();
    pc::PokeW(VideoState.ScreenSegment, address, cell);
    pc::EnableInterrupts();
  }
}

void SaveRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint16_t* buffer) {
  WalkRect(x1, y1, x2, y2, [buffer](int index, uint16_t address, uint16_t count) {
    ReadScreenCells(address, buffer + index, count);
  });
}

void RestoreRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, const uint16_t* buffer) {
  WalkRect(x1, y1, x2, y2, [buffer](int index, uint16_t address, uint16_t count) {
    WriteScreenCells(buffer + index, address, count);
  });
}
