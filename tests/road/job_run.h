// The job a line's initialisation sent to the robot, run by hand as the
// robot runs it for one box: from "NOP" through the layer and place jumps
// to the put-path dispatch, keeping D003, D[I016], the locals and P035, and
// what the step tells of the step after it (I024, I033, I034).
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace road {

// The job's lines without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// One run of the job for layer D[I006] and place D[I007], as the robot
// runs it: from "NOP" through the jumps to the put-path dispatch, keeping
// D003, the locals, P035 and the next step's cycle type and pick. The
// other variables and conditions play no part in a place's position; a
// jump on them is not taken.
struct Job_Run {
  std::map<std::string, long> values;  // D003, D[I016], LD001 .., I024, I033, I034
  long p035[7] = {0, 0, 0, 0, 0, 0, 0};
  bool reached_dispatch = false;
};
inline long value_of(const Job_Run& run, const std::string& word) {
  const auto at = run.values.find(word);
  if (at != run.values.end()) return at->second;
  return std::stol(word);
}
inline Job_Run run_job(const std::vector<std::string>& job, int layer, int place) {
  std::map<std::string, size_t> labels;
  for (size_t i = 0; i < job.size(); i++)
    if (!job[i].empty() && job[i][0] == '*') labels[job[i]] = i;
  Job_Run run;
  size_t pc = 0;
  while (pc < job.size() && job[pc] != "NOP") pc++;
  for (int steps = 0; pc < job.size() && steps < 100000; steps++) {
    std::istringstream words(job[pc++]);
    std::string op, a, b, c, d, e;
    words >> op >> a >> b >> c >> d >> e;
    if (op == "END") break;
    if (op == "CLEAR" && a == "D000") {
      for (int k = 0; k < std::stoi(b); k++) run.values["D00" + std::to_string(k)] = 0;
    } else if (op == "JUMP") {
      if (b.empty()) {
        if (a == "*PLACES" || a == "*LPATHS") {
          run.reached_dispatch = true;
          break;
        }
        pc = labels.at(a);
      } else if (b == "IF") {
        const bool on_layer = c.rfind("D[I006]=", 0) == 0, on_place = c.rfind("D[I007]=", 0) == 0;
        if ((on_layer || on_place) && std::stoi(c.substr(8)) == (on_layer ? layer : place)) pc = labels.at(a);
      }
    } else if ((op == "SET" || op == "ADD") && (a == "D003" || a == "D[I016]" || a.rfind("LD", 0) == 0 ||
                                                  a == "I024" || a == "I033" || a == "I034")) {
      run.values[a] = (op == "ADD" ? run.values[a] : 0) + value_of(run, b);
    } else if (op == "SETE" && a == "P035") {
      run.p035[std::stoi(b.substr(1))] = value_of(run, c);
    }
  }
  return run;
}

// The demo's paper pattern "Cartons_Paper" worked out by hand: boxes 200 x
// 80 x 150; layers 0, 2, 4, 6, 8 use layout 1, the odd layers layout 2 with
// the boxes on their side (150 x 80, 200 high); paper (2 thick, lip 2)
// under layers 0, 3 and 6. The put location turns the gripper over and the
// gripper holds the box 250 below the flange: the robot's box is P035 less
// 250 in Z.
constexpr double TOOL_Z = 250;

// The middle of each place's group on the pallet (Relative To, connection
// point, turn):
// layout 1, groups of 3 x 5 boxes of 200 x 80, footprint 600 x 400:
//   1 PAL-0, corner 0 at (0, 0):                 middle (300, 200)
//   2 1-B, corner 0 at place 1's +X (600, 0):    middle (900, 200)
//   3 PAL-+Y, corner 2 (+Y) at (0, 800):          from (0, 400), middle (300, 600)
//   4 PAL-+XY, corner 0 at (1200, 800), 180 deg: middle (1200 - 300, 800 - 200) = (900, 600)
// layout 2, groups of 4 x 5 boxes of 150 x 80, footprint 600 x 400:
//   1 PAL-0:                                      middle (300, 200)
//   2 1-B at (600, 0), 90 deg, corner 2 (0, 400) on it: the middle less the
//     corner (300, -200) turned by 90 deg is (200, 300): middle (800, 300),
//     the group over x 600..1000, y 0..600
//   3 PAL-+Y, corner 2 at (0, 800):               middle (300, 600)
struct Middle {
  double x, y;
};
const std::vector<Middle> LAYOUT_1 = {{300, 200}, {900, 200}, {300, 600}, {900, 600}};
const std::vector<Middle> LAYOUT_2 = {{300, 200}, {800, 300}, {300, 600}};

// The height of each layer above the base's zero: the layers below (150
// upright, 200 on their side), plus the paper under it, less the lip of
// each sheet below it:
//   0:    0 + 2 - 0 =    2      3:  500 + 4 - 2 =  502      6: 1050 + 6 - 4 = 1052
//   1:  150 + 2 - 2 =  150      4:  700 + 4 - 4 =  700      7: 1200 + 6 - 6 = 1200
//   2:  350 + 2 - 2 =  350      5:  850 + 4 - 4 =  850      8: 1400 + 6 - 6 = 1400
const double LEVEL_Z[9] = {2, 150, 350, 502, 700, 850, 1052, 1200, 1400};

}  // namespace road
