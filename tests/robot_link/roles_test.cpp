// Every role of the driver table that the host-control link fills, driven
// against the simulated controller over UDP and over a serial line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "shared/matrix.h"
#include "tests/robot_link/link_fixture.h"

using namespace link_test;

namespace {

class Roles : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.start()) << "simulated controller did not start";
    ASSERT_EQ(link.connect(), 0);
  }
  void TearDown() override {
    if (link.transport == Transport::udp) {
      EXPECT_EQ(link.table.close_link(0), 0);
    }
  }
  bool serial() const { return GetParam() == Transport::serial; }

  Link link{GetParam()};
  sPass_To_Dll& t = link.table;
};

TEST_P(Roles, JobOfSeveralBlocksGoesDownAndComesBackByteForByte) {
  // 255 bytes a block: a job of some 40 blocks, and one of exactly two
  // blocks, which ends with an empty last block.
  const std::string big = job_text("PALLET1", serial() ? 60 : 300);
  std::string exact(510, 'x');
  for (size_t i = 0; i < exact.size(); i++) exact[i] = static_cast<char>('A' + i % 26);
  write_file(link.root + "/mdown/PALLET1.JBI", big);
  write_file(link.root + "/mdown/EXACT.JBI", exact);

  ASSERT_EQ(t.download_job(0, "PALLET1"), 0);
  ASSERT_EQ(t.download_job_from_dir(0, (link.root + "/mdown").c_str(), "EXACT"), 0);
  EXPECT_EQ(link.robot_job("PALLET1"), big);
  EXPECT_EQ(link.robot_job("EXACT"), exact);

  ASSERT_EQ(t.upload_job(0, "PALLET1"), 0);
  EXPECT_EQ(read_file(link.root + "/MUP/PALLET1.JBI"), big);
  ASSERT_EQ(t.upload_job_to_dir(0, (link.root + "/logs").c_str(), "EXACT"), 0);
  EXPECT_EQ(read_file(link.root + "/logs/EXACT.JBI"), exact);

  // A job the controller does not have is refused with its number and
  // leaves no file behind.
  EXPECT_GE(t.upload_job(0, "NOSUCH"), 1000);
  EXPECT_FALSE(file_exists(link.root + "/MUP/NOSUCH.JBI"));
  EXPECT_FALSE(file_exists(link.root + "/MUP/NOSUCH.JBI.part"));
  // A job file missing on the PC.
  EXPECT_EQ(t.download_job(0, "ABSENT"), 256);
  // Names that would leave the job folder never become paths.
  write_file(link.root + "/ESCAPE.JBI", "NOP\r\n");
  EXPECT_EQ(t.download_job(0, "../ESCAPE"), 256);
  EXPECT_EQ(t.upload_job(0, "../../ESCAPE"), 128);
  EXPECT_EQ(t.upload_job_to_dir(0, link.root.c_str(), "sub/JOB"), 128);
  EXPECT_EQ(read_file(link.root + "/ESCAPE.JBI"), "NOP\r\n");

  // Folder and file names are found without regard to case.
  write_file(link.root + "/mdown/lower.jbi", "NOP\r\n");
  ASSERT_EQ(t.download_job_from_dir(0, (link.root + "/MDOWN").c_str(), "LOWER"), 0);
  ASSERT_EQ(t.upload_job_to_dir(0, (link.root + "/mup").c_str(), "LOWER"), 0);
  EXPECT_EQ(read_file(link.root + "/MUP/LOWER.JBI"), "NOP\r\n");

  EXPECT_EQ(t.delete_job(0, "EXACT"), 0);
  EXPECT_FALSE(file_exists(link.root + "/robot/JOBS/EXACT.JBI"));
  EXPECT_GE(t.delete_job(0, "EXACT"), 1000);
}

TEST_P(Roles, DirectoryListsEveryNameOnceThoughNamesSplitAcrossBlocks) {
  std::set<std::string> names;
  for (int i = 0; i < (serial() ? 12 : 40); i++) {
    std::string name = "J" + std::to_string(i) + std::string(i % 7 + 10, 'Q') + "_" + std::to_string(i * 37);
    names.insert(name);
    write_file(link.root + "/mdown/" + name + ".JBI", "NOP\r\n");
    ASSERT_EQ(t.download_job(0, name.c_str()), 0) << name;
  }
  std::multiset<std::string> listed;
  char name[100];
  int result = t.first_job_name(0, name, sizeof name);
  while (result == 0) {
    listed.insert(name);
    result = t.next_job_name(0, name, sizeof name);
  }
  EXPECT_EQ(result, 2048);
  EXPECT_EQ(t.next_job_name(0, name, sizeof name), 2048);
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), names);
  EXPECT_EQ(listed.size(), names.size());
  // A directory read of its own, then the list from its start.
  ASSERT_EQ(t.read_job_directory(0), 0);
  ASSERT_EQ(t.first_job_name(0, name, sizeof name), 0);
  EXPECT_EQ(names.count(name), 1u);
  // A small buffer gets a cut, terminated name.
  ASSERT_EQ(t.first_job_name(0, name, 3), 0);
  EXPECT_EQ(std::strlen(name), 2u);
}

TEST_P(Roles, TwoHundredVariablesOfEachKindWriteAndReadBack) {
  constexpr int N = 200;
  int b[N], i16[N], d[N], back[N];
  double r[N], rback[N];
  for (int k = 0; k < N; k++) {
    b[k] = (k * 7) % 256;
    i16[k] = (k % 2 ? -1 : 1) * (k * 163 % 32768);
    d[k] = (k - 100) * 1000003;
    r[k] = (k - 100) * 12.125 + 0.001 * k;
  }
  ASSERT_EQ(t.write_b_vars(0, 10, N, b), 0);
  ASSERT_EQ(t.write_i_vars(0, 10, N, i16), 0);
  ASSERT_EQ(t.write_d_vars(0, 10, N, d), 0);
  ASSERT_EQ(t.write_r_vars(0, 10, N, r), 0);

  std::fill(back, back + N, -7);
  ASSERT_EQ(t.read_b_vars(0, 10, N, back), 0);
  EXPECT_TRUE(std::equal(b, b + N, back));
  ASSERT_EQ(t.read_i_vars(0, 10, N, back), 0);
  EXPECT_TRUE(std::equal(i16, i16 + N, back));
  ASSERT_EQ(t.read_d_vars(0, 10, N, back), 0);
  EXPECT_TRUE(std::equal(d, d + N, back));
  ASSERT_EQ(t.read_r_vars(0, 10, N, rback), 0);
  for (int k = 0; k < N; k++) EXPECT_NEAR(rback[k], r[k], 0.0005) << k;

  // More than one command carries: every value still arrives.
  int many[250];
  for (int k = 0; k < 250; k++) many[k] = k % 200;
  ASSERT_EQ(t.write_b_vars(0, 300, 250, many), 0);
  ASSERT_EQ(t.read_b_var(0, 549, back), 0);
  EXPECT_EQ(back[0], 249 % 200);

  // Single values: B keeps its low 8 bits, I its low 16.
  ASSERT_EQ(t.write_b_var(0, 3, 300), 0);
  ASSERT_EQ(t.write_i_var(0, 3, -12345), 0);
  ASSERT_EQ(t.write_d_var(0, 3, 2000000000), 0);
  ASSERT_EQ(t.write_r_var(0, 7, 1.5), 0);
  int v = 0;
  double rv = 0;
  ASSERT_EQ(t.read_b_var(0, 3, &v), 0);
  EXPECT_EQ(v, 44);
  ASSERT_EQ(t.read_i_var(0, 3, &v), 0);
  EXPECT_EQ(v, -12345);
  ASSERT_EQ(t.read_d_var(0, 3, &v), 0);
  EXPECT_EQ(v, 2000000000);
  ASSERT_EQ(t.read_r_var(0, 7, &rv), 0);
  EXPECT_DOUBLE_EQ(rv, 1.5);

  // A number the controller does not have is refused, the output untouched.
  v = -7;
  EXPECT_GE(t.read_b_var(0, 5000, &v), 1000);
  EXPECT_EQ(v, -7);
}

TEST_P(Roles, CommandsStatusAndInputsOutputs) {
  write_file(link.root + "/mdown/MAIN.JBI", "NOP\r\nEND\r\n");
  ASSERT_EQ(t.download_job(0, "MAIN"), 0);
  EXPECT_EQ(t.hold(0, 5), 0);
  EXPECT_EQ(t.servo(0, 1), 0);
  EXPECT_EQ(t.select_mode(0, 1), 0);
  unsigned short status[2] = {0, 0};
  ASSERT_EQ(t.read_status(0, status), 0);
  EXPECT_EQ(status[0] & 32, 0);  // play, not teach
  EXPECT_NE(status[1] & 2, 0);   // hold
  EXPECT_NE(status[1] & 64, 0);  // servo on
  EXPECT_EQ(t.select_mode(0, 0), 0);
  EXPECT_EQ(t.hold(0, 0), 0);
  ASSERT_EQ(t.read_status(0, status), 0);
  EXPECT_NE(status[0] & 32, 0);
  EXPECT_EQ(status[1] & 2, 0);

  EXPECT_EQ(t.start_job(0, "MAIN"), 0);
  EXPECT_GE(t.start_job(0, "OTHER"), 1000);
  char job[256] = "";
  int line = -1, step = -1;
  ASSERT_EQ(t.read_job_sequence(0, job, &line, &step), 0);
  EXPECT_STREQ(job, "MAIN");
  EXPECT_EQ(line, 1);
  EXPECT_EQ(step, 1);

  int joints[8] = {};
  ASSERT_EQ(t.read_joint_position(0, joints, 8), 0);
  EXPECT_EQ(joints[0], 1000);
  EXPECT_EQ(joints[5], -6000);
  EXPECT_EQ(joints[6], 0);

  // Signals 3 to 12 from 25013 on: they straddle two signal groups.
  unsigned short out[10], in[10];
  for (int k = 0; k < 10; k++) out[k] = (k % 3 == 0) ? 1 : 0;
  ASSERT_EQ(t.write_io(0, 25013, 10, out), 0);
  std::fill(in, in + 10, 9);
  ASSERT_EQ(t.read_io(0, 25013, 10, in), 0);
  EXPECT_TRUE(std::equal(out, out + 10, in));
  unsigned short one = 1;
  ASSERT_EQ(t.write_io(0, 25010, 1, &one), 0);
  EXPECT_NE(link.robot_state().find("IO 2501 "), std::string::npos);
}

// The numbers of one line of the controller's state file, after its key.
std::vector<double> state_numbers(const std::string& state, const std::string& key) {
  std::vector<double> out;
  const size_t at = state.find(key);
  if (at == std::string::npos) return out;
  std::string line = state.substr(at + key.size(), state.find('\n', at) - at - key.size());
  std::stringstream ss(line);
  std::string item;
  while (std::getline(ss, item, ',')) out.push_back(std::atof(item.c_str()));
  return out;
}

TEST_P(Roles, PositionsFramesAndTheCurrentLocation) {
  sMatrix loc = matrix_make_transform_from_coords("L", 100.5, -200.25, 300, 10, 20, 30);
  loc.config = 3;
  ASSERT_EQ(t.write_p_var(0, 7, loc), 0);
  sMatrix back{};
  ASSERT_EQ(t.read_p_var(0, 7, &back), 0);
  EXPECT_STREQ(back.name, "pval");
  matrix_calculate_and_fill_Rotations(&loc);
  matrix_calculate_and_fill_Rotations(&back);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(back.elements[i][3], loc.elements[i][3], 0.001);
    EXPECT_NEAR(back.elements[i][4], loc.elements[i][4], 0.001);
  }

  // Many positions, each its own command.
  const int count = serial() ? 10 : 200;
  for (int k = 0; k < count; k++) {
    const sMatrix p = matrix_make_transform_from_coords("P", k, -k * 2.5, 1000 - k, k % 90, 0, -k % 180);
    ASSERT_EQ(t.write_p_var(0, 100 + k, p), 0) << k;
  }
  for (int k = 0; k < count; k++) {
    sMatrix p{};
    ASSERT_EQ(t.read_p_var(0, 100 + k, &p), 0) << k;
    EXPECT_NEAR(p.elements[0][3], k, 0.001);
    EXPECT_NEAR(p.elements[1][3], -k * 2.5, 0.001);
    EXPECT_NEAR(p.elements[2][3], 1000 - k, 0.001);
  }

  ASSERT_EQ(t.write_p_var_2(0, 8, loc, 2), 0);
  const std::vector<double> second = state_numbers(link.robot_state(), "VAR 4 8 ");
  ASSERT_EQ(second.size(), 10u);
  EXPECT_EQ(second[0], 1);  // Cartesian form
  EXPECT_EQ(second[1], 3);  // k + 1

  // The pulse form carries whole numbers, and the typed read takes the form
  // from the reply.
  ASSERT_EQ(t.write_p_var_typed(0, 5, 9, loc, 1, 0), 0);
  sMatrix pulse{};
  ASSERT_EQ(t.read_p_var_typed(0, 5, 9, &pulse), 0);
  EXPECT_EQ(pulse.elements[0][3], 100);
  EXPECT_EQ(pulse.elements[1][3], -200);

  // A user frame from its origin and points 50 mm along x and y (10 mm is
  // too short and is replaced).
  ASSERT_EQ(t.write_user_frame_2(0, 0, loc, 10), 0);
  const std::vector<double> f = state_numbers(link.robot_state(), "FRAME 1 ");
  ASSERT_EQ(f.size(), 28u);
  EXPECT_NEAR(f[0], 100.5, 0.01);
  EXPECT_NEAR(f[6], 3, 0);
  const double dx = f[7] - f[0], dy = f[8] - f[1], dz = f[9] - f[2];
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 50, 0.02);
  const double ex = f[14] - f[0], ey = f[15] - f[1], ez = f[16] - f[2];
  EXPECT_NEAR(dx * ex + dy * ey + dz * ez, 0, 1.0);  // square, to the 0.01 mm sent
  ASSERT_EQ(t.write_user_frame(0, 4, loc, 80), 0);
  EXPECT_EQ(state_numbers(link.robot_state(), "FRAME 5 ").size(), 28u);

  sMatrix now{};
  ASSERT_EQ(t.read_position(0, &now), 0);
  EXPECT_STREQ(now.name, "Vareviz Loc");
  EXPECT_EQ(now.elements[0][3], 100);
  EXPECT_EQ(now.elements[2][3], 300);
  EXPECT_EQ(now.config, 4);
}

INSTANTIATE_TEST_SUITE_P(Transports, Roles, ::testing::Values(Transport::udp, Transport::serial),
                         [](const auto& info) {
                           return info.param == Transport::udp ? "Udp" : "Serial";
                         });

}  // namespace
