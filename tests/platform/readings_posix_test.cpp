// The Linux readings from recorded /proc and /sys texts: each parser on its own, then a whole
// snapshot tree sampled twice through the sampler, then the real machine.

#include "platform/posix/proc_readings.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <thread>

#include <gtest/gtest.h>

#include "readings/metrics.h"
#include "support/scratch_dir.h"

namespace korrimand::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Recorded on a 2-processor virtual machine (kernel 6.1).
constexpr std::string_view proc_stat = R"(cpu  1797597 78483 429095 347947 3129 0 1450 0 0 0
cpu0 891010 41990 210232 184275 949 0 396 0 0 0
cpu1 906586 36493 218862 163672 2179 0 1054 0 0 0
intr 150384914 0 9 0 0 0 0 0 0 0 0
ctxt 311870529
)";

// Only MemTotal and MemAvailable are checked below. The expected available figure is 23825720, not
// MemFree's 21138176, so the parser has to pick the MemAvailable line by its name.
constexpr std::string_view meminfo = R"(MemTotal:       24683572 kB
MemFree:        21138176 kB
MemAvailable:   23825720 kB
Buffers:            9412 kB
)";

// Two header lines come before one line per interface, with names padded on the left. Received
// bytes are the first column after the colon and sent bytes the ninth, so eth0 gives 217179334 in
// and 206896 out.
constexpr std::string_view net_dev = R"(Inter-|   Receive                                                |  Transmit
 face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed
    lo:   24163     332    0    0    0     0          0         0    24163     332    0    0    0     0       0          0
  ifb0:       0       0    0    0    0     0          0         0        0       0    0    0    0     0       0          0
  eth0: 217179334    5278    0    0    0     0          0         0   206896    2849    0    0    0     0       0          0
)";

// Each line holds major, minor and name, then the counters. Sectors read is the third counter
// (15731042), sectors written the seventh (56238544) and io_ticks the tenth (99740). The partition
// vda1 carries different numbers, so a lookup that matched it instead of vda would fail.
constexpr std::string_view diskstats = R"(   7       0 loop0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
 254       0 vda 489691 15443 15731042 1063616 213046 56758 56238544 221954 0 99740 1331067 117082 18 30416736 35374 26788 10121
 254       1 vda1 480000 15000 15000000 1000000 200000 50000 50000000 200000 0 90000 1200000 0 0 0 0 0 0
 253       0 zram0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
)";

TEST(ProcParsers, RecordedTexts) {
  const auto cpu = parse_proc_stat(proc_stat);
  ASSERT_TRUE(cpu);
  // Busy is user, nice, system, irq, softirq and steal from the aggregate "cpu " line; the
  // per-processor lines are not used.
  EXPECT_EQ(cpu->busy, 1797597u + 78483 + 429095 + 0 + 1450 + 0);
  EXPECT_EQ(cpu->idle, 347947u + 3129);

  const auto memory = parse_meminfo(meminfo);
  ASSERT_TRUE(memory);
  // Both figures are read in kB and multiplied by 1024 to give bytes.
  EXPECT_EQ(memory->total, 24683572ull * 1024);
  EXPECT_EQ(memory->available, 23825720ull * 1024);
  EXPECT_EQ(memory_load(*memory), 3);  // 857852 of 24683572 kB: 3.48 %

  const auto interfaces = parse_net_dev(net_dev);
  // The parser keeps every interface in file order, lo and ifb0 included; which ones count is
  // decided later by counts_interface.
  ASSERT_EQ(interfaces.size(), 3u);
  EXPECT_EQ(interfaces[2].name, "eth0");
  EXPECT_EQ(interfaces[2].received, 217179334u);
  EXPECT_EQ(interfaces[2].sent, 206896u);

  const auto vda = parse_diskstats(diskstats, "vda");
  ASSERT_TRUE(vda);
  EXPECT_EQ(vda->sectors_read, 15731042u);
  EXPECT_EQ(vda->sectors_written, 56238544u);
  EXPECT_EQ(vda->io_ticks, 99740u);
  // "vd" is only a prefix of "vda", so the device name has to match whole.
  EXPECT_FALSE(parse_diskstats(diskstats, "vd"));

  // The first field is seconds, turned into milliseconds (13331.87 s gives 13331870 ms); the
  // second field is ignored.
  EXPECT_EQ(parse_uptime_ms("13331.87 3479.48\n"), 13'331'870u);
}

TEST(ProcParsers, GuestTimeIsNotCountedTwice) {
  // guest (9th) and guest_nice (10th) are already inside user and nice.
  const auto cpu = parse_proc_stat("cpu  100 10 50 800 40 5 5 2 70 3\n");
  ASSERT_TRUE(cpu);
  // 172 is 100 user + 10 nice + 50 system + 5 irq + 5 softirq + 2 steal, and 840 is 800 idle + 40
  // iowait.
  EXPECT_EQ(cpu->busy, 172u);
  EXPECT_EQ(cpu->idle, 840u);
}

TEST(ProcParsers, TextsThatDoNotParse) {
  EXPECT_FALSE(parse_proc_stat(""));
  // Per-processor lines alone are not enough; the aggregate "cpu " line is required.
  EXPECT_FALSE(parse_proc_stat("cpu0 1 2 3 4 5 6 7 8\n"));
  // A single field that is not a number fails the whole line.
  EXPECT_FALSE(parse_proc_stat("cpu  1 2 x 4 5 6 7 8\n"));
  EXPECT_FALSE(parse_meminfo("MemTotal: 100 kB\n"));                         // no MemAvailable (kernels before 3.14)
  // A zero total is refused.
  EXPECT_FALSE(parse_meminfo("MemTotal: 0 kB\nMemAvailable: 0 kB\n"));
  // Only kB figures are accepted.
  EXPECT_FALSE(parse_meminfo("MemTotal: 100 MB\nMemAvailable: 50 MB\n"));
  // An interface line with far too few columns yields no interface.
  EXPECT_TRUE(parse_net_dev("Inter-| Receive\n face |bytes\n  eth0: 1 2 3\n").empty());
  EXPECT_FALSE(parse_uptime_ms("-5 1\n"));
  EXPECT_FALSE(parse_uptime_ms(""));
  // A uevent with only MAJOR and MINOR gives nothing; the uevents used below also carry DEVNAME
  // and DEVTYPE.
  EXPECT_FALSE(parse_uevent("MAJOR=8\nMINOR=0\n"));
}

TEST(SysParsers, SensorsBatteriesAndInterfaces) {
  struct Temperature {
    std::string_view text;
    std::optional<double> degrees;
  };
  // The file holds millidegrees, which are divided by 1000 with the sign kept, and the trailing
  // newline is optional. Text that is not a number, or empty text, gives no reading.
  const Temperature temperatures[] = {{"45000\n", 45.0}, {"-5500\n", -5.5}, {"61500", 61.5}, {"hot\n", std::nullopt}, {"", std::nullopt}};
  for (const auto& t : temperatures) EXPECT_EQ(parse_millidegrees(t.text), t.degrees) << t.text;

  EXPECT_EQ(parse_gpu_busy("37\n"), 37);
  // Busy percent must lie in 0 to 100, so 101 is refused.
  EXPECT_EQ(parse_gpu_busy("101\n"), std::nullopt);

  struct Power {
    std::string_view capacity, status;
    std::optional<int> percent;
    bool charging;
  };
  // Only "Discharging" counts as not charging; "Full" and "Not charging" count as charging. A
  // capacity of 255 or an empty capacity gives no battery at all.
  const Power batteries[] = {
      {"85\n", "Discharging\n", 85, false}, {"85\n", "Charging\n", 85, true},   {"100\n", "Full\n", 100, true},
      {"80\n", "Not charging\n", 80, true}, {"255\n", "Unknown\n", std::nullopt, false}, {"\n", "Full\n", std::nullopt, false},
  };
  for (const auto& b : batteries) {
    const auto battery = parse_battery(b.capacity, b.status);
    // The percent is wrapped in an optional so that a missing battery compares equal to the rows
    // that expect none.
    EXPECT_EQ(battery ? std::optional(battery->percent) : std::nullopt, b.percent) << b.capacity << b.status;
    if (battery) {
      EXPECT_EQ(battery->charging, b.charging) << b.status;
    }
  }

  // Only an "up" interface counts, and lo never counts even when up.
  EXPECT_TRUE(counts_interface("eth0", "up\n"));
  EXPECT_FALSE(counts_interface("lo", "up\n"));
  EXPECT_FALSE(counts_interface("wlan0", "down\n"));
  EXPECT_FALSE(counts_interface("tun0", "unknown\n"));
  EXPECT_FALSE(counts_interface("eth1", "dormant\n"));
}

// A /proc and /sys tree in a scratch folder. The root measured is the scratch folder itself, whose
// block device is given a partition of "vda" in the fake /sys.
class SnapshotTree : public testing::Test {
 protected:
  SnapshotTree() {
    // The scratch folder's own device number is read here, so that sys/dev/block can link that
    // major:minor to partition vda1. Through vda1 the measured root resolves to disk vda, whose
    // line in diskstats is the one read.
    struct stat root {};
    EXPECT_EQ(::stat(scratch.path().c_str(), &root), 0);
    const auto device = fmt::format("{}:{}", major(root.st_dev), minor(root.st_dev));
    scratch.write("sys/devices/block/vda/uevent", "MAJOR=254\nMINOR=0\nDEVNAME=vda\nDEVTYPE=disk\n");
    scratch.write("sys/devices/block/vda/vda1/uevent", "MAJOR=254\nMINOR=1\nDEVNAME=vda1\nDEVTYPE=partition\n");
    fs::create_directories(scratch.path() / "sys/dev/block");
    fs::create_directory_symlink("../../devices/block/vda/vda1", scratch.path() / "sys/dev/block" / device);
    // 16384000 kB total with 4096000 kB available leaves 12288000 kB in use, which is 75 %.
    scratch.write("proc/meminfo", "MemTotal: 16384000 kB\nMemFree: 1000 kB\nMemAvailable: 4096000 kB\n");
    // At first eth0 and wlan0 are up, lo is "unknown" and docker0 is down, so only eth0 and wlan0
    // count.
    for (const auto* name : {"eth0", "wlan0"}) scratch.write(fmt::format("sys/class/net/{}/operstate", name), "up\n");
    scratch.write("sys/class/net/lo/operstate", "unknown\n");
    scratch.write("sys/class/net/docker0/operstate", "down\n");
    scratch.write("sys/class/thermal/thermal_zone0/temp", "45000\n");
    scratch.write("sys/class/thermal/thermal_zone1/temp", "0\n");       // a zone with no sensor behind it
    // 151 degrees lies above the 1 to 150 range the machine test accepts.
    scratch.write("sys/class/thermal/thermal_zone2/temp", "151000\n");
    scratch.write("sys/class/thermal/thermal_zone3/temp", "61500\n");
    scratch.write("sys/class/drm/card0/device/gpu_busy_percent", "37\n");
    // card1 has no gpu_busy_percent file and is passed over, so the 37 comes from card0.
    scratch.write("sys/class/drm/card1/device/vendor", "0x8086\n");    // a card without the file
    // With AC offline and BAT0 discharging, the status reads "on battery".
    scratch.write("sys/class/power_supply/AC/online", "0\n");
    scratch.write("sys/class/power_supply/BAT0/capacity", "85\n");
    scratch.write("sys/class/power_supply/BAT0/status", "Discharging\n");
  }

  // These are the counters rewritten before each sample. The second sample sees only the moves
  // between two sets of them.
  struct Counters {
    std::string_view stat;
    std::uint64_t eth0_in, eth0_out, wlan0_in, lo_in, docker0_in;
    std::uint64_t sectors_read, sectors_written, io_ticks;
    std::string_view uptime;
  };

  void write_counters(const Counters& c) const {
    scratch.write("proc/stat", c.stat);
    // lo and docker0 send and receive the same amount, and wlan0 always sends 100 bytes.
    scratch.write("proc/net/dev", fmt::format(
        "Inter-|   Receive |  Transmit\n face |bytes packets errs drop fifo frame compressed multicast|bytes\n"
        "    lo: {0} 1 0 0 0 0 0 0 {0} 1 0 0 0 0 0 0\n"
        "  eth0: {1} 1 0 0 0 0 0 0 {2} 1 0 0 0 0 0 0\n"
        " wlan0: {3} 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n"
        "docker0: {4} 1 0 0 0 0 0 0 {4} 1 0 0 0 0 0 0\n",
        c.lo_in, c.eth0_in, c.eth0_out, c.wlan0_in, c.docker0_in));
    // vda gets the sectors read, the sectors written and io_ticks as its third, seventh and tenth
    // counters; vda1 stays at 5 throughout.
    scratch.write("proc/diskstats", fmt::format(
        " 254 0 vda 1 0 {} 0 1 0 {} 0 0 {} 0 0 0 0 0 0 0\n 254 1 vda1 1 0 5 0 1 0 5 0 0 5 0 0 0 0 0 0 0\n",
        c.sectors_read, c.sectors_written, c.io_ticks));
    scratch.write("proc/uptime", c.uptime);
  }

  std::unique_ptr<ReadingSources> open() const {
    // The three paths are the proc root, the sys root and the folder whose filesystem is measured
    // for disk size and device lookup.
    return open_readings_at({scratch.path() / "proc", scratch.path() / "sys", scratch.path()});
  }

  test::ScratchDir scratch;
};

TEST_F(SnapshotTree, TwoSamplesMakeEveryReading) {
  // io_ticks starts 296 below 2^32, so the second sample's 204 means 296 + 204 = 500 ms after the
  // wrap.
  write_counters({"cpu  1000 0 500 8000 500 0 0 0 0 0\n", 1'000'000, 200'000, 5'000'000, 0, 0, 1000, 2000,
                  4'294'967'000, "13331.87 3479.48\n"});
  auto sources = open();
  Sampler sampler;
  const ReadingClock::time_point start{};
  // With no earlier sample the rates come out as 0.
  sample_fast(sampler, *sources, start);
  sample_slow(sampler, *sources, start);
  const auto& fast = sampler.fast;
  EXPECT_EQ(fast.cpu_usage, 0);
  EXPECT_EQ(fast.net_down, 0);
  EXPECT_EQ(fast.disk_busy, 0);
  EXPECT_EQ(fast.disk_read, 0u);
  EXPECT_EQ(fast.memory_usage, 75);  // 12288000 of 16384000 kB in use
  EXPECT_EQ(fast.gpu_usage, 37.0);
  EXPECT_EQ(fast.temperature, 61.5);  // 0 and 151 are not temperatures
  // 16384000 kB / 1024 is 16000, and 12288000 kB / 1024 is 12000.
  EXPECT_EQ(sampler.slow.memory_total, 16000u);
  EXPECT_EQ(sampler.slow.memory_used, 12000u);
  EXPECT_EQ(sampler.slow.battery_percent, 85);
  EXPECT_EQ(sampler.slow.battery_status, "on battery");
  EXPECT_NEAR(sampler.slow.uptime_hours, 13331.87 / 3600, 1e-9);
  // Disk size comes from the real filesystem under the scratch folder, so only its bounds are
  // checked.
  EXPECT_GT(sampler.slow.disk_total, 0u);
  EXPECT_LE(sampler.slow.disk_free, sampler.slow.disk_total);

  // Two seconds on: guest time grew inside user (not counted twice), wlan0 went down, lo and
  // docker0 moved a lot, the disk's 32-bit io_ticks wrapped.
  scratch.write("sys/class/net/wlan0/operstate", "down\n");
  // Busy goes from 1500 to 1900 (guest 100 is not added) and idle from 8500 to 9100. wlan0's
  // 4000000 extra bytes must not show, so operstate is read again at each sample.
  write_counters({"cpu  1300 0 600 8500 600 0 0 0 100 0\n", 1'614'400, 220'480, 9'000'000, 50'000'000, 70'000'000,
                  1000 + 4096, 2000 + 409600, 204, "13333.87 3481.00\n"});
  sample_fast(sampler, *sources, start + 2s);
  EXPECT_EQ(fast.cpu_usage, 40);      // 400 busy, 600 idle
  // 614400 / 2 s is 307200 bytes/s, which is 300 KiB/s.
  EXPECT_EQ(fast.net_down, 300);      // eth0's 614400 bytes over 2 s
  EXPECT_EQ(fast.net_up, 10);         // 20480 bytes
  EXPECT_EQ(fast.disk_busy, 25);      // 500 ms of 2000
  // 4096 sectors of 512 bytes are 2 MiB; over 2 s that is 1024 KiB/s. Likewise 409600 sectors give
  // 102400 KiB/s.
  EXPECT_EQ(fast.disk_read, 1024u);   // 2 MiB over 2 s
  EXPECT_EQ(fast.disk_write, 102400u);
}

TEST_F(SnapshotTree, MissingSourcesAreAbsent) {
  write_counters({"cpu  1000 0 500 8000 500 0 0 0 0 0\n", 0, 0, 0, 0, 0, 0, 0, 0, "100.00 50.00\n"});
  // The battery and the GPU are removed before open, so they are never found.
  fs::remove_all(scratch.path() / "sys/class/power_supply/BAT0");
  fs::remove_all(scratch.path() / "sys/class/drm");
  auto sources = open();
  // A sensor that was there when the sources were opened and has gone since.
  for (const auto* zone : {"thermal_zone0", "thermal_zone3"}) fs::remove_all(scratch.path() / "sys/class/thermal" / zone);
  Sampler sampler;
  sample_fast(sampler, *sources, {});
  sample_slow(sampler, *sources, {});
  EXPECT_FALSE(sampler.fast.gpu_usage);
  EXPECT_FALSE(sampler.fast.temperature);
  EXPECT_FALSE(sampler.slow.battery_percent);
  EXPECT_FALSE(sampler.slow.battery_status);
  // Memory is still read even though the other sources are gone.
  EXPECT_EQ(sampler.fast.memory_usage, 75);
}

TEST_F(SnapshotTree, ADiskThatCannotBeFoundGivesNoDiskCounters) {
  write_counters({"cpu  1 0 0 1 0 0 0 0 0 0\n", 0, 0, 0, 0, 0, 0, 0, 0, "100.00 50.00\n"});
  // Without sys/dev the root's device cannot be led to a disk, so there are no disk counters.
  fs::remove_all(scratch.path() / "sys/dev");
  EXPECT_FALSE(open()->read_fast().disk);
  // A measured root that does not exist costs only the disk reading, and memory is still read.
  EXPECT_TRUE(open_readings_at({scratch.path() / "proc", scratch.path() / "sys", scratch.path() / "none"})->read_slow().memory);
  EXPECT_FALSE(open_readings_at({scratch.path() / "proc", scratch.path() / "sys", scratch.path() / "none"})->read_slow().disk);
}

TEST(DiskOfDevice, APartitionLeadsToItsDisk) {
  test::ScratchDir scratch;
  scratch.write("sys/devices/block/nvme0n1/uevent", "DEVNAME=nvme0n1\nDEVTYPE=disk\n");
  scratch.write("sys/devices/block/nvme0n1/nvme0n1p2/uevent", "DEVNAME=nvme0n1p2\nDEVTYPE=partition\n");
  scratch.write("sys/devices/virtual/block/dm-0/uevent", "DEVNAME=dm-0\nDEVTYPE=disk\n");
  fs::create_directories(scratch.path() / "sys/dev/block");
  // The link for partition nvme0n1p2 leads to its parent directory's disk, nvme0n1.
  fs::create_directory_symlink("../../devices/block/nvme0n1/nvme0n1p2", scratch.path() / "sys/dev/block/259:2");
  // dm-0 is itself a disk, so its own name is given.
  fs::create_directory_symlink("../../devices/virtual/block/dm-0", scratch.path() / "sys/dev/block/253:0");
  EXPECT_EQ(disk_of_device(scratch.path() / "sys", 259, 2), "nvme0n1");
  EXPECT_EQ(disk_of_device(scratch.path() / "sys", 253, 0), "dm-0");
  // Major 0 has no link under sys/dev/block.
  EXPECT_EQ(disk_of_device(scratch.path() / "sys", 0, 37), std::nullopt);  // overlay, tmpfs, btrfs subvolume
}

// This machine's readings, sampled a moment apart, are in their ranges.
TEST(MachineReadings, AreInRange) {
  auto sources = open_readings();
  Sampler sampler;
  const auto now = ReadingClock::now();
  sample_fast(sampler, *sources, now);
  sample_slow(sampler, *sources, now);
  std::this_thread::sleep_for(100ms);  // enough for the counters to move
  sample_fast(sampler, *sources, ReadingClock::now());
  // cpu, memory_load and network are required on this machine; the other raw sources may be
  // absent.
  const auto raw = sources->read_fast();
  ASSERT_TRUE(raw.cpu);
  ASSERT_TRUE(raw.memory_load);
  ASSERT_TRUE(raw.network);
  const auto& fast = sampler.fast;
  EXPECT_GE(fast.cpu_usage, 0);
  EXPECT_LE(fast.cpu_usage, 100);
  EXPECT_GT(fast.memory_usage, 0);
  EXPECT_LE(fast.memory_usage, 100);
  EXPECT_GE(fast.net_down, 0);
  EXPECT_LE(fast.net_down, 65535);
  EXPECT_LE(fast.disk_busy, 100);
  if (fast.gpu_usage) {
    EXPECT_LE(*fast.gpu_usage, 100);
  }
  if (fast.temperature) {
    // Only temperatures in 1 to 150 are expected.
    EXPECT_TRUE(*fast.temperature >= 1 && *fast.temperature <= 150);
  }
  const auto& slow = sampler.slow;
  EXPECT_GT(slow.memory_total, 0u);
  EXPECT_LT(slow.memory_used, slow.memory_total);
  EXPECT_GT(slow.disk_total, 0u);
  EXPECT_LE(slow.disk_free, slow.disk_total);
  EXPECT_GT(slow.uptime_hours, 0);
  if (slow.battery_percent) {
    EXPECT_LE(*slow.battery_percent, 100);
  }
}

}  // namespace
}  // namespace korrimand::platform
