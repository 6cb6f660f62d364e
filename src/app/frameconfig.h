#pragma once
// What the main frame takes from the client configuration besides the server bases: titles,
// the skin style, the sub-bar rows (written to "plugin\skin.ini" for the skin library) and the
// client tag. Qt-free so the reading is tested without a window.
#include <cstdint>
#include <string>
#include <vector>

#include "net/encryptedlinefile.h"

struct SubBarRow {
  std::string fields[5];  // title, command id, skin button id, bitmap file, half-height flag
  int count = 0;          // fields read
};

struct FrameConfig {
  static constexpr int kMaxSubBarRows = 40;
  int edition = 2;
  int skinStyle = -1;  // -1: "skin" absent, the value of Skin.ini stays
  int toolbarType = 0;
  int navigation = 1;
  std::string right, title, nameAll, simName, welcome, mailPage;
  std::vector<SubBarRow> subBars[2];  // "<toolbar>", "<toolbar2>"
  std::vector<int32_t> subBarIds[2];
  std::string clientTag;
  // [Deploy] "HomePage" and "HomePage2" of "cfg\system.ini": the home-page buttons' addresses.
  std::string homePages[2];
};

// Fields of a row, each ended by ";": stops at an empty field, a missing ";" or 5 fields.
SubBarRow ParseSubBarRow(const std::string& row);
// The frame's part of a configuration already read (ReadClientConfig). navigation carries
// the previous flag in: values other than "0" and "1" keep it.
FrameConfig ApplyClientConfig(const ClientConfig& config, int previousNavigation = 1);
// Reads the home-page addresses the deployment wrote into the frame's configuration.
void ReadDeployHomePages(FrameConfig& config, const std::string& systemIniPath);
// Writes [SubBar_1] and [SubBar_2] of the skin settings (BtTitle, BtFile, BtWidth, BtId,
// BtHalfHeight); BtCount stays as shipped.
bool WriteSubBarSections(const FrameConfig& config, const std::string& skinIniPath);
