// The palette fader: 64 steps, one per display frame, through the VGA's colour table. Each
// step's values are worked out before the retrace wait so the burst of writes follows the end
// of the retrace at once.
#include "screen/palette_fader.h"

#include "platform/machine.h"
#include "platform/ports.h"

VEQ_STATE Palette SavedPalette;
VEQ_STATE Palette WorkingPalette;

namespace {

constexpr int kSteps = 64;

// Returns at the first moment after the end of a vertical retrace.
void WaitRetraceEnd() {
  while (!(pc::PortIn(pc::kInputStatusPort) & pc::kStatusVerticalRetrace)) {
  }
  while (pc::PortIn(pc::kInputStatusPort) & pc::kStatusVerticalRetrace) {
  }
}

void ReadPalette(Palette& palette) {
  pc::PortOut(pc::kDacReadIndexPort, 0);
  for (uint8_t& component : palette.Rgb) component = pc::PortIn(pc::kDacDataPort);
}

void WritePalette() {
  pc::PortOut(pc::kDacWriteIndexPort, 0);
  for (uint8_t component : WorkingPalette.Rgb) pc::PortOut(pc::kDacDataPort, component);
}

}  // namespace

void SavePalette() {
  WaitRetraceEnd();
  ReadPalette(SavedPalette);
}

void FadeOut() {
  WaitRetraceEnd();
  ReadPalette(WorkingPalette);
  for (int step = 0; step < kSteps; ++step) {
    for (uint8_t& component : WorkingPalette.Rgb)
      if (component != 0) --component;
    WaitRetraceEnd();
    WritePalette();
  }
}

void FadeIn() {
  WaitRetraceEnd();
  for (uint8_t& component : WorkingPalette.Rgb) component = 0;
  for (int step = 0; step < kSteps; ++step) {
    for (int i = 0; i < 768; ++i)
      if (WorkingPalette.Rgb[i] != SavedPalette.Rgb[i]) ++WorkingPalette.Rgb[i];
    WaitRetraceEnd();
    WritePalette();
  }
}
