// The answers of the one application being filled in.
#pragma once

#include <cstdint>

#include "platform/short_string.h"

// Values 1 to 7 each stand for a form and 8 for quitting, which has no form; the name and page
// tables are indexed by the value minus one, so their order must follow this numbering. The
// question tables point straight into the single global record, so each answer is stored where the
// report finds it, and a reset before a form clears the previous answers.
enum Position : uint8_t {
  PositionAnsiArtist = 1,
  PositionVgaArtist = 2,
  PositionCoder = 3,
  PositionCourier = 4,
  PositionLiterature = 5,
  PositionMusician = 6,
  PositionDistSite = 7,
  PositionQuit = 8,
};

// "ANSi Artist" ... "QUiT" for positions 1..8.
const char* PositionName(uint8_t position);

struct ApplicationRecordType {
  String80 Handle;
  String80 PhoneNumber;
  String80 DataNumber;
  String80 RealName;
  String80 ProgramsUsed;
  String80 City;
  String80 State;
  String80 ZipCode;
  String80 BestTimeToCall;
  String80 CurrentAffils;
  String80 PastAffils;
  String80 People[3];
  String80 Boards[3];
  String80 Specialties;
  String80 Languages;
  String80 Modems[3];
  String80 BbsName;
  String80 BbsNumbers[3];
  String80 BoardAffils;
  String80 DateUp;
  String80 CurrentNets;
  uint8_t AnimationAnsis;
  uint8_t HundredLineAnsis;
  uint8_t SvgaArt;
  uint8_t VgaLoaders;
  uint8_t CourieredBefore;
  uint8_t CallsOutEveryday;
  uint8_t CallsAnywhereUS;
  uint8_t CallsOverseas;
  uint8_t PhreaksCalls;
  int16_t YearsBbsing;
  // Shared by the ANSI, VGA, literature and musician forms; the coder form fills YearsCoding
  // instead.
  int16_t YearsInCraft;
  int16_t RatedAbility;
  int16_t YearsCoding;
  int16_t Nodes;
  int16_t Users;
  int16_t LdUsers;
};
extern ApplicationRecordType ApplicationRecord;

void ResetApplication();
