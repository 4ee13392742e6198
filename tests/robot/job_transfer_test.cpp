// Jobs between the download and upload folders and the robots, with both
// drivers where the behaviour is the program's own: the strip of an empty
// position section, the record copy, and that no job is ever lost.
#include "app/robot/robot_menus.h"
#include "shared/chat_viewer.h"
#include "tests/robot/two_drivers.h"

using namespace robot_test;

namespace {

// The caller's lines land directly between //POS and //INST, so each must bring its own CR LF.
// With "///NPOS 0,0,0,0,0,0\r\n" the section counts as empty; add a line such as
// "C00000=1,2,3,4,5,6\r\n" and it holds a position.
std::string pos_job(const std::string& pos_lines) {
  return "/JOB\r\n//NAME PAL1\r\n//POS\r\n" + pos_lines + "//INST\r\n///DATE 2026/01/01\r\nNOP\r\nEND\r\n";
}

// Each TEST_P here runs once per driver with robot 0 already connected. A failed ASSERT in SetUp
// makes gtest skip the test body, so no transfer is judged on a closed link.
class Transfer : public DriverCell, public ::testing::WithParamInterface<Driver> {
 protected:
  void SetUp() override {
    DriverCell::SetUp();
    start(GetParam());
    ASSERT_EQ(robot_connect(t, 0), 0);
  }
  std::string local(const std::string& name) {
    return link_test::read_file(download_folder() + "/" + name);
  }
};

TEST_P(Transfer, NameWithOrWithoutExtensionSendsTheSameFile) {
  link_test::write_file(download_folder() + "/PAL1.JBI", link_test::job_text("PAL1", 3));
  ASSERT_EQ(robot_download_job(t, 0, "PAL1.JBI", 0, 0, 0), 0);
  EXPECT_EQ(robot_job("PAL1"), link_test::job_text("PAL1", 3));
  // Five lines instead of three make the second download visible: if the bare name found no file,
  // the robot would still show the three-line job.
  link_test::write_file(download_folder() + "/PAL1.JBI", link_test::job_text("PAL1", 5));
  ASSERT_EQ(robot_download_job(t, 0, "PAL1", 0, 0, 0), 0);
  EXPECT_EQ(robot_job("PAL1"), link_test::job_text("PAL1", 5));
}

TEST_P(Transfer, AFailedDownloadLeavesTheRobotsJob) {
  link_test::write_file(download_folder() + "/PAL1.JBI", link_test::job_text("PAL1", 3));
  ASSERT_EQ(robot_download_job(t, 0, "PAL1", 0, 0, 0), 0);
  // With its source file gone the second download must fail, while the robot holds a known copy to
  // compare against.
  std::remove((download_folder() + "/PAL1.JBI").c_str());
  EXPECT_NE(robot_download_job(t, 0, "PAL1", 0, 0, 0), 0);
  EXPECT_EQ(robot_job("PAL1"), link_test::job_text("PAL1", 3));
  EXPECT_FALSE(reports.empty());
  // The newest entry is the one that counts, since the earlier good download may have reported
  // too.
  EXPECT_NE(reports.back().code, 0);
}

TEST_P(Transfer, StripTakesOnlyAnEmptyPositionSection) {
  // The last argument, 1, turns the strip on. The //POS line and the ///NPOS line under it go, and
  // everything from //INST on arrives unchanged.
  link_test::write_file(download_folder() + "/PAL1.JBI", pos_job("///NPOS 0,0,0,0,0,0\r\n"));
  ASSERT_EQ(robot_download_job(t, 0, "PAL1", 0, 0, 1), 0);
  EXPECT_EQ(robot_job("PAL1"), "/JOB\r\n//NAME PAL1\r\n//INST\r\n///DATE 2026/01/01\r\nNOP\r\nEND\r\n");

  // A section that holds positions is not sent, and the robot keeps its job.
  const std::string with_positions = pos_job("///NPOS 1,0,0,0,0,0\r\nC00000=1,2,3,4,5,6\r\n");
  link_test::write_file(download_folder() + "/PAL1.JBI", with_positions);
  // A refusal answers 1, leaves the local file untouched and leaves the robot with the stripped
  // job from the first download.
  EXPECT_EQ(robot_download_job(t, 0, "PAL1", 0, 0, 1), 1);
  EXPECT_EQ(local("PAL1.JBI"), with_positions);
  EXPECT_EQ(robot_job("PAL1"), "/JOB\r\n//NAME PAL1\r\n//INST\r\n///DATE 2026/01/01\r\nNOP\r\nEND\r\n");
  // A missing file has its own code, so a caller can tell it from the 1 of a refused strip.
  EXPECT_EQ(robot_download_job(t, 0, "NOFILE", 0, 0, 1), ROBOT_CANT_READ_FILE);

  // The rewritten file cannot be made (a folder stands in its place): the
  // job file stays as it was and nothing is sent.
  const std::string empty_section = pos_job("///NPOS 0,0,0,0,0,0\r\n");
  // PAL2 is a name the robot has not had yet, so an empty robot_job proves that nothing was sent;
  // PAL1 would still show its earlier copy. This step comes last because the tmp.tmp folder would
  // block any later strip.
  link_test::write_file(download_folder() + "/PAL2.JBI", empty_section);
  mkdir((download_folder() + "/tmp.tmp").c_str(), 0755);
  EXPECT_EQ(robot_download_job(t, 0, "PAL2", 0, 0, 1), ROBOT_CANT_WRITE_FILE);
  EXPECT_EQ(local("PAL2.JBI"), empty_section);
  EXPECT_EQ(robot_job("PAL2"), "");
}

TEST_P(Transfer, KeepRecordMovesOnlyASentFile) {
  mkdir((download_folder() + "/record").c_str(), 0755);
  link_test::write_file(download_folder() + "/PAL1.JBI", link_test::job_text("PAL1", 3));
  // The fourth argument, 1, asks for the record copy. It is a move: the file leaves the download
  // folder and its text is found whole under "record".
  ASSERT_EQ(robot_download_job(t, 0, "PAL1", 1, 0, 0), 0);
  EXPECT_FALSE(link_test::file_exists(download_folder() + "/PAL1.JBI"));
  EXPECT_EQ(local("record/PAL1.JBI"), link_test::job_text("PAL1", 3));
}

TEST_P(Transfer, DownloadAllReportsTheFirstFailure) {
  // The two names cover both letter cases of name and extension. The walk must pick up either, and
  // a1.jbi is then found on the robot as A1.
  link_test::write_file(download_folder() + "/a1.jbi", link_test::job_text("A1", 2));
  link_test::write_file(download_folder() + "/B2.JBI", link_test::job_text("B2", 2));
  EXPECT_EQ(robot_download_all_jobs(t, 0, 0, 0), 0);
  EXPECT_EQ(robot_job("A1"), link_test::job_text("A1", 2));
  EXPECT_EQ(robot_job("B2"), link_test::job_text("B2", 2));
  // A job the strip refuses is the walk's result; the others still go.
  link_test::write_file(download_folder() + "/c3.jbi", pos_job("C000=1\r\n"));
  // This section has no ///NPOS line at all; the C000 line alone is enough for a refusal. The walk
  // passes on the same 1 that a single download gives, and c3.jbi stays in place for another try.
  EXPECT_EQ(robot_download_all_jobs(t, 0, 0, 1), 1);
  EXPECT_EQ(robot_job("C3"), "");
  EXPECT_EQ(local("c3.jbi"), pos_job("C000=1\r\n"));
}

// The lambda supplies the suffix of each test's name. gtest accepts only letters, digits and
// underscores there, and each suffix must be unique, so driver_name has to keep to that for any
// driver added.
INSTANTIATE_TEST_SUITE_P(Drivers, Transfer,
                         ::testing::Values(Driver::host_control, Driver::motocom),
                         [](const auto& info) { return std::string(driver_name(info.param)); });

class HostControlJobs : public DriverCell {
 protected:
  void SetUp() override {
    DriverCell::SetUp();
    start(Driver::host_control);
    ASSERT_EQ(robot_connect(t, 0), 0);
  }
};

TEST_F(HostControlJobs, UploadAllFetchesEveryJobAndDeleteAllEmptiesTheRobot) {
  for (const char* n : {"J1", "J2", "J3"}) {
    link_test::write_file(download_folder() + "/" + n + ".JBI", link_test::job_text(n, 2));
    ASSERT_EQ(robot_download_job(t, 0, n, 0, 0, 0), 0);
  }
  // Three jobs are enough to show a walk that stops after the first or drops the last one.
  EXPECT_EQ(robot_upload_all_jobs(t, 0), 0);
  for (const char* n : {"J1", "J2", "J3"})
    EXPECT_EQ(link_test::read_file(link.root + "/MUP/" + n + ".JBI"), link_test::job_text(n, 2));
  EXPECT_EQ(robot_delete_all_jobs(t, 0), 0);
  EXPECT_TRUE(job_list().empty());
}

TEST_F(HostControlJobs, DeleteAllFromTheMenuAsksFirst) {
  link_test::write_file(download_folder() + "/J1.JBI", link_test::job_text("J1", 2));
  ASSERT_EQ(robot_download_job(t, 0, "J1", 0, 0, 0), 0);
  str_set(robot_items[0].Name, "Left", ITEM_TEXT_SIZE);
  Menu_Item_Called = 0;
  // Cleared after the download, so the trace checks below speak only for the menu calls.
  traces.clear();
  answer_next_box(QMessageBox::Cancel);
  // The menu answers 0 for Cancel and for Ok alike, so its result cannot tell them apart; the
  // trace line and the job list do. The answer has to be set before each call, because the box
  // opens inside it.
  EXPECT_EQ(menu_delete_all_jobs(), 0);
  EXPECT_FALSE(traced("Delete Robot =0"));
  EXPECT_EQ(job_list().size(), 1u);
  answer_next_box(QMessageBox::Ok);
  EXPECT_EQ(menu_delete_all_jobs(), 0);
  EXPECT_TRUE(traced("Delete Robot =0"));
  EXPECT_TRUE(job_list().empty());
}

TEST_F(HostControlJobs, AFailedUploadIsTheWalksResultAndKeepsTheOldFile) {
  link_test::write_file(download_folder() + "/J1.JBI", link_test::job_text("J1", 2));
  ASSERT_EQ(robot_download_job(t, 0, "J1", 0, 0, 0), 0);
  // The upload folder cannot take the job (a folder stands where its
  // partial file would go): the old copy there stays.
  link_test::write_file(link.root + "/MUP/J1.JBI", "old");
  mkdir((link.root + "/MUP/J1.JBI.part").c_str(), 0755);
  EXPECT_NE(robot_upload_all_jobs(t, 0), 0);
  // The text "old" differs from the robot's job, so an overwritten or emptied file would show
  // here.
  EXPECT_EQ(link_test::read_file(link.root + "/MUP/J1.JBI"), "old");
}

class KitJobs : public DriverCell {
 protected:
  void SetUp() override {
    DriverCell::SetUp();
    start(Driver::motocom);
    ASSERT_EQ(robot_connect(t, 0), 0);
  }
};

TEST_F(KitJobs, TheDownloadFolderIsSetBeforeEveryDownload) {
  link_test::write_file(download_folder() + "/PAL1.JBI", link_test::job_text("PAL1", 3));
  ASSERT_EQ(robot_download_job(t, 0, "PAL1", 0, 0, 0), 0);
  // An upload leaves the kit on the upload folder; the next download still
  // takes its file from the download folder.
  ASSERT_EQ(robot_upload_job(t, 0, "PAL1"), 0);
  // This confirms that the upload really moved the kit to the other folder; without it the next
  // download would prove nothing.
  EXPECT_STREQ(motocom_folder, "..\\MUP");
  // PAL2 is written to the download folder only, so a download still looking in ..\MUP would not
  // find it.
  link_test::write_file(download_folder() + "/PAL2.JBI", link_test::job_text("PAL2", 4));
  ASSERT_EQ(robot_download_job(t, 0, "PAL2", 0, 0, 0), 0);
  EXPECT_EQ(robot_job("PAL2"), link_test::job_text("PAL2", 4));
}

// Two robots on the one kit handle: "Download To All Robots" sends the jobs
// of the download folder to each robot, and only the last robot's download
// moves them into "record". The kit's own download-all keeps its record.
TEST_F(KitJobs, DownloadToAllRobotsSendsEveryJobToEachRobot) {
  const std::string second = link.root + "/robots/192.168.255.2";
  mkdir(second.c_str(), 0755);
  set_field(robot_items[1], ROBOT_FIELD_ETHERNET_IP, "192.168.255.2");
  ASSERT_EQ(robot_connect(t, 1), 0);
  mkdir((download_folder() + "/record").c_str(), 0755);
  for (const char* n : {"PAL1", "PAL2"})
    link_test::write_file(download_folder() + "/" + n + ".JBI", link_test::job_text(n, 3));
  EXPECT_EQ(menu_download_to_all_robots(), 0);
  for (const char* n : {"PAL1", "PAL2"}) {
    EXPECT_EQ(robot_job(n), link_test::job_text(n, 3)) << n;
    EXPECT_EQ(link_test::read_file(second + "/JOBS/" + n + ".JBI"), link_test::job_text(n, 3)) << n;
    // Had the first robot's pass already moved the files, the second would have had nothing to
    // send. Both robots holding the job and the file being gone together show that the move came
    // last.
    EXPECT_FALSE(link_test::file_exists(download_folder() + "/" + n + ".JBI")) << n;
    EXPECT_EQ(link_test::read_file(download_folder() + "/record/" + n + ".JBI"), link_test::job_text(n, 3)) << n;
  }
  link_test::write_file(download_folder() + "/PAL3.JBI", link_test::job_text("PAL3", 2));
  // Only the robot number is passed, with no record flag, yet PAL3 must still end up in "record".
  EXPECT_EQ(motocom_download_all_jobs(0), 0);
  EXPECT_EQ(robot_job("PAL3"), link_test::job_text("PAL3", 2));
  EXPECT_FALSE(link_test::file_exists(download_folder() + "/PAL3.JBI"));
  EXPECT_EQ(link_test::read_file(download_folder() + "/record/PAL3.JBI"), link_test::job_text("PAL3", 2));
}

TEST_F(KitJobs, UploadSkipsUnderscoreNamesUnlessNamedAndDeleteNeedsAJob) {
  for (const char* n : {"_SYS", "PAL1"}) {
    link_test::write_file(download_folder() + "/" + n + ".JBI", link_test::job_text(n, 2));
    ASSERT_EQ(robot_download_job(t, 0, n, 0, 0, 0), 0);
  }
  // A null name means all jobs, and that walk leaves out names starting with an underscore. Asking
  // for _SYS by name, as below, does fetch it.
  ASSERT_EQ(motocom_upload_job(0, nullptr), 0);
  EXPECT_TRUE(link_test::file_exists(link.root + "/MUP/PAL1.JBI"));
  EXPECT_FALSE(link_test::file_exists(link.root + "/MUP/_SYS.JBI"));
  ASSERT_EQ(motocom_upload_job(0, "_SYS"), 0);
  EXPECT_TRUE(link_test::file_exists(link.root + "/MUP/_SYS.JBI"));
  EXPECT_EQ(robot_delete_job(t, 0, "NOSUCH"), ROBOT_NO_MORE_JOBS);
  // The job is stored as PAL1.JBI, so deleting by name ignores letter case and accepts the
  // extension. A name that matches no job gives ROBOT_NO_MORE_JOBS instead of 0.
  EXPECT_EQ(robot_delete_job(t, 0, "pal1.jbi"), 0);
  const std::vector<std::string> left = job_list();
  // The size is asserted first, as left[0] on an empty list would be undefined.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], "_SYS.JBI");
}

}  // namespace
