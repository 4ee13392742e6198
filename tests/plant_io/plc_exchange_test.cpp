// The plant PLC register exchange on a register image: plant line numbers
// checked against the map, and the status writes landing on the registers
// of the map for the cell's robot count.
#include <gtest/gtest.h>

#include <string>

#include "app/plant_io/box_tracking.h"
#include "app/plant_io/io_polling.h"
#include "app/plant_io/modbus_links.h"
#include "app/plant_io/plc_exchange.h"
#include "app/robot/robot_cell_items.h"
#include "shared/variables.h"
#include "tests/plant_io/plc_device.h"

namespace {

int two_lines() { return 2; }

TEST(PlcExchange, PlantLineNumbersStayInsideTheMap) {
  struct Case {
    int line, robots, plant_line;
  } cases[] = {{0, 5, 1}, {0, 4, 4}, {1, 4, 5}, {14, 5, 15}, {15, 5, -1},
               {0, 6, -1}, {0, 0, -1}, {-1, 5, -1}, {9, 2, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(plant_line_number(c.line, c.robots), c.plant_line) << c.line << " " << c.robots;
}

TEST(PlcExchange, StatusWritesFollowTheRobotCount) {
  struct Case {
    int robots;
    int flags_register;  // -1: no line lands in the map
  } cases[] = {{5, 35}, {4, 38}, {6, -1}};
  for (const Case& c : cases) {
    reset_modbus_links();
    reset_plc_exchange();
    num_modbus_links = 1;
    modbus_link& link = modbus_links[0];
    // This check stands before the hooks and the robot count are changed, because a failure here
    // leaves the test without reaching the restoring lines at the end of the loop.
    ASSERT_EQ(link.port.regs.allocz_words(300), 0);
    const int robots = c.robots;
    set_application_robots(nullptr, &robots);
    pall_lines_hooks.line_count = two_lines;
    // The two values are different and not zero: zero would not be counted as written below, and
    // equal ones would hide swapped lines.
    make_variable("Line_Flags", 0, 7);
    make_variable("Line_Flags", 1, 9);
    write_plc_status_registers(0);
    EXPECT_EQ(link.port.regs.words[PLC_OK_TO_RUN], 1);
    EXPECT_EQ(link.port.regs.words[PLC_LIVE_SIGNAL], 1);
    // The whole block is scanned, so a flag written to a wrong plant line shows up as well. With
    // six robots the block stays empty although the run and live registers are still written.
    int written = 0;
    for (int r = PLC_LINE_FLAGS; r < PLC_LINE_FLAGS + PLC_PLANT_LINES; r++)
      if (link.port.regs.words[r] != 0) written++;
    if (c.flags_register < 0) {
      EXPECT_EQ(written, 0) << c.robots;
    } else {
      EXPECT_EQ(written, 2) << c.robots;
      EXPECT_EQ(link.port.regs.words[c.flags_register], 7);
      EXPECT_EQ(link.port.regs.words[c.flags_register + 1], 9);
    }
    set_plc_ok_to_run(0);
    EXPECT_EQ(link.port.regs.words[PLC_OK_TO_RUN], 0);
    pall_lines_hooks = sPall_Lines_Hooks{};
    set_application_robots(robot_items, &num_robot_items);  // the program's own again
    reset_modbus_links();
  }
}

TEST(PlcExchange, BarcodesFromRegistersKeepEveryCharacter) {
  struct Case {
    std::string text;
    int length;
    std::string barcode;
  } cases[] = {{"ABCD", 4, "ABCD"},
               {"ABC", 3, "ABC"},  // odd length: the last character stays
               {"", 0, ""},
               {std::string(23, 'X'), 23, std::string(23, 'X')},
               {std::string(24, 'X'), -1, ""}};  // longer than the field: refused
  for (const Case& c : cases) {
    uint16_t regs[PLC_BARCODE_REGISTERS] = {};
    for (size_t i = 0; i < c.text.size(); i++) {
      // Going through unsigned char keeps a character above 127 from being sign-extended into the
      // other half of the register.
      const uint16_t byte = static_cast<unsigned char>(c.text[i]);
      // The first character of each pair is in the high byte: "ABC" becomes 0x4142, 0x4300. The
      // product texts further down are packed the other way round.
      regs[i / 2] |= i % 2 == 0 ? static_cast<uint16_t>(byte << 8) : byte;
    }
    char out[PLC_BARCODE_SIZE];
    EXPECT_EQ(decode_plc_barcode(regs, out), c.length) << c.text;
    EXPECT_EQ(std::string(out), c.barcode) << c.text;
  }
}

TEST(PlcExchange, TooFewRegistersGetNoWrites) {
  reset_modbus_links();
  reset_plc_exchange();
  num_modbus_links = 1;
  modbus_link& link = modbus_links[0];
  ASSERT_EQ(link.port.regs.allocz_words(250), 0);
  // With 250 registers the call must leave the image alone; on a large enough image it would set
  // this register to 1.
  write_plc_status_registers(0);
  EXPECT_EQ(link.port.regs.words[PLC_OK_TO_RUN], 0);
  reset_modbus_links();
}

std::string product_display;

TEST(PlcExchange, ProductTextsPalletTypesAndNamesLandOnThePlantLine) {
  struct Case {
    int robots;
    int texts_register;  // line 0's six text registers begin here
    const char* feed_name;  // the name at register 270
  } cases[] = {{5, 180, "Feed [1] Authorise ID"}, {4, 198, "Feed [4] Authorise ID"}};
  for (const Case& c : cases) {
    modbus_link& link = fresh_plc_device(300);
    ASSERT_NE(link.port.regs.words, nullptr);
    const int robots = c.robots;
    set_application_robots(nullptr, &robots);
    pall_lines_hooks.line_count = two_lines;
    // The text is set for every segment but only segment 0 reports itself in use, so the return
    // value decides and not the text.
    pall_work_hooks.source_segment = [](int segment, const char** text) {
      *text = "E1234";
      return segment == 0;
    };
    pall_work_hooks.source_to_pall_line = [](int segment) { return segment; };
    pall_work_hooks.line_product = [](int line) { return line == 0 ? "AB" : "LONGPRODUCT"; };
    pall_work_hooks.set_product_display = [](int line, const char* text) {
      if (line == 0) product_display = text;
    };
    pall_work_hooks.line_pallet_type = [](int line) { return line == 0 ? "7" : "12"; };
    write_plc_status_registers(0);
    // The product is padded to seven characters and the five of the segment text follow, twelve in
    // all for six registers.
    const char* expected = "AB     E1234";
    for (int r = 0; r < 6; r++) {
      // Low byte first: "AB" is 65 + 256 * 66 = 16961.
      const int value = static_cast<unsigned char>(expected[2 * r]) +
                        256 * static_cast<unsigned char>(expected[2 * r + 1]);
      EXPECT_EQ(link.port.regs.words[c.texts_register + r], value) << c.robots << " " << r;
    }
    // Line 1's segment is not in use: blanks.
    EXPECT_EQ(link.port.regs.words[c.texts_register + 6], ' ' + 256 * ' ');
    EXPECT_EQ(product_display, "AB     ");
    // Pallet types go by the cell's own line index, not the plant line: both robot counts expect
    // the same two registers.
    EXPECT_EQ(link.port.regs.words[PLC_PALLET_TYPES], 7);
    EXPECT_EQ(link.port.regs.words[PLC_PALLET_TYPES + 1], 12);
    EXPECT_STREQ(modbus_register_name(&link, PLC_OK_TO_RUN), "OK to Run");
    EXPECT_STREQ(modbus_register_name(&link, PLC_FEED_ECHO), c.feed_name);
    EXPECT_STREQ(modbus_register_name(&link, 63), "Barcode Entry 1 [Previous]");
    pall_work_hooks = sPall_Work_Hooks{};
    pall_lines_hooks = sPall_Lines_Hooks{};
    set_application_robots(robot_items, &num_robot_items);  // the program's own again
    reset_modbus_links();
  }
}

}  // namespace
