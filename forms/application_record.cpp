// The one application record and the names of the positions.
#include "forms/application_record.h"

#include "platform/machine.h"

VEQ_STATE constinit ApplicationRecordType ApplicationRecord{};

namespace {

constexpr const char* kPositionNames[8] = {
    "ANSi Artist", "VGA Artist", "Coder", "Courier", "Literature", "Musician", "Dist. Site", "QUiT",
};

}  // namespace

const char* PositionName(uint8_t position) {
  if (position < PositionAnsiArtist || position > PositionQuit) return "";
  return kPositionNames[position - 1];
}

// Every text empty, every flag false, the years and the rating 0, and the board's counts 1.
void ResetApplication() {
  ApplicationRecord = ApplicationRecordType{};
  ApplicationRecord.Nodes = 1;
  ApplicationRecord.Users = 1;
  ApplicationRecord.LdUsers = 1;
}
