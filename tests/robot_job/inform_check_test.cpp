// The INFORM check itself: a small job written by hand passes, and each
// fault put into it is found.
#include <functional>

#include "tests/inform_check/inform_check.h"
#include "tests/robot_job/job_test_support.h"

namespace {

// The faults below are put in by index, counted from 0: 0 to 7 are the header, 8 is NOP, 9 sets
// P025 whole, 11 is the label, 12 changes one element of P025 and 16 is END. Adding or moving a
// line here shifts them all.
const std::vector<std::string> good = {
    "/JOB", "//NAME KV2", "//POS", "///NPOS 0,0,0,0,0,0", "//INST", "///DATE 2000/03/29 16:24",
    "///ATTR SC,RW", "///GROUP1 RB1", "NOP", "SET P025 P[I002]", "JUMP *LAYER00 IF D[I006]=0",
    "*LAYER00", "SETE P025 (1) 100", "SETE P018 (1) 5", "JUMP *EXIT", "*EXIT", "END"};

// Ends every line with CR LF, the last one too, as the check demands.
std::string bytes_of(const std::vector<std::string>& lines) {
  std::string b;
  for (const std::string& l : lines) b += l + "\r\n";
  return b;
}

// One way to spoil the good job. make gets its own copy of the lines, so a fault cannot carry over
// to the next case.
struct Fault_Case {
  const char* title;
  std::function<std::string(std::vector<std::string>)> make;  // the job's bytes
  const char* fault;                                          // part of the fault text
};

// Puts the line in front of index at, which must not exceed the number of lines: 8 places it
// before NOP, at the end of the header.
std::vector<std::string> with(std::vector<std::string> lines, size_t at, const std::string& line) {
  lines.insert(lines.begin() + static_cast<long>(at), line);
  return lines;
}

TEST(InformCheck, AGoodJobPassesAndEveryFaultPutIntoItIsFound) {
  inform::Job_Check_Options options;
  // P018 counts as already set on the robot, so the good job may change one element of it without
  // setting it whole first. P030 below has no such entry and is refused.
  options.robot_positions = {18};
  // This has to hold before the cases mean anything: a fault found in the good job would also turn
  // up in the spoiled ones.
  ASSERT_EQ(inform::check_job(bytes_of(good), "KV2.JBI", options), std::vector<std::string>{});

  const std::vector<Fault_Case> cases = {
      {"a line ended by LF alone",
       [](std::vector<std::string> l) {
         std::string b = bytes_of(l);
         // The match starts at the CR before NOP, so removing one character leaves the line above
         // NOP with LF alone.
         b.erase(b.find("\r\nNOP"), 1);
         return b;
       },
       "ends in LF alone"},
      {"no CR LF at the end", [](std::vector<std::string> l) { std::string b = bytes_of(l); b.resize(b.size() - 2); return b; },
       "last line has no CR LF"},
      {"header out of order",
       [](std::vector<std::string> l) { std::swap(l[2], l[4]); return bytes_of(l); }, "header line 3"},
      {"a position declared", [](std::vector<std::string> l) { l[3] = "///NPOS 1,0,0,0,0,0"; return bytes_of(l); },
       "header line 4"},
      {"a position record", [](std::vector<std::string> l) { return bytes_of(with(l, 8, "C00000=0,0,0,0,0,0")); },
       "position records"},
      {"another job's name", [](std::vector<std::string> l) { l[1] = "//NAME KV3"; return bytes_of(l); },
       "does not name the job KV2"},
      {"NOP not first", [](std::vector<std::string> l) { return bytes_of(with(l, 8, "CLEAR D000 4")); },
       "first instruction"},
      {"END not last", [](std::vector<std::string> l) { l.push_back("RET"); return bytes_of(l); }, "not END"},
      {"a label defined twice", [](std::vector<std::string> l) { return bytes_of(with(l, 12, "*LAYER00")); },
       "defined 2 times"},
      {"a jump to a missing label", [](std::vector<std::string> l) { return bytes_of(with(l, 12, "JUMP *PATH07 IF I[I001]=7")); },
       "jumps to *PATH07"},
      {"a position changed before it was set whole",
       [](std::vector<std::string> l) { return bytes_of(with(l, 12, "SETE P030 (3) 5")); }, "P030 changed"},
      {"an element set before the whole position",
       [](std::vector<std::string> l) { std::swap(l[9], l[12]); return bytes_of(l); }, "P025 changed"},
      {"local variables without their declaration",
       [](std::vector<std::string> l) { return bytes_of(with(l, 9, "SET LI002 LI000")); }, "without ///LVARS"},
  };
  for (const Fault_Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::vector<std::string> faults = inform::check_job(c.make(good), "KV2.JBI", options);
    // One fault may bring others with it, so it is enough that the expected text is among them.
    EXPECT_NE(inform::describe(faults).find(c.fault), std::string::npos) << inform::describe(faults);
  }
  // Declared, local variables are the job's own.
  std::vector<std::string> locals = with(with(good, 8, "///LVARS 0,10,10,0,0,0,0"), 10, "SET LI002 LI000");
  // The declaration goes in at 8 and moves NOP to 9, so index 10 is the place right behind NOP.
  // The same SET without the declaration is refused above.
  EXPECT_EQ(inform::check_job(bytes_of(locals), "KV2.JBI", options), std::vector<std::string>{});
}

TEST(InformCheck, AMissingFileIsAFault) {
  // A file that cannot be read must give a fault, since an empty list would count as a pass.
  EXPECT_EQ(inform::check_job_file("/nonexistent/KV0.JBI").size(), 1u);
}

}  // namespace
