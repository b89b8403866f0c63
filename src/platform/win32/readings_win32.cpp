/*
 * Gathers Windows system readings for the ReadingSources interface. A fast sample carries
 * cumulative CPU times, memory load, per-interface network byte counts, first-drive counters, and
 * GPU and temperature values from a performance-counter query. A slow sample carries memory size,
 * free space on the system drive, battery state and uptime. The constructor opens the drive and
 * the query once and leaves any source that fails unset, so its reading is skipped. Each read_fast
 * collects the query, but the first collection only primes the rate counters, so GPU and
 * temperature values appear from the second call on.
 */
#include "platform/readings.h"

// winsock2.h before windows.h, as iphlpapi's interface table needs it.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <windows.h>
#include <winioctl.h>
#include <pdh.h>
#include <pdhmsg.h>

#include <algorithm>
#include <cwchar>

#include <fmt/format.h>

#include "platform/system.h"
#include "platform/win32/wide_text.h"

namespace korrimand::platform {
namespace {

// A FILETIME splits a 64-bit count of 100 ns units into two halves: high 1 and low 5 join to
// 4294967301.
std::uint64_t value_of(const FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// One counter's formatted values with their instance names; empty when it gives none.
std::vector<std::pair<std::wstring, double>> counter_values(PDH_HCOUNTER counter) {
  // The first call, with no buffer, only asks for the size in bytes; any answer but PDH_MORE_DATA,
  // such as a counter with no instances, yields an empty list.
  DWORD size = 0;
  DWORD count = 0;
  if (PdhGetFormattedCounterArrayW(counter, PDH_FMT_DOUBLE | PDH_FMT_NOCAP100, &size, &count, nullptr) !=
      static_cast<PDH_STATUS>(PDH_MORE_DATA)) {
    return {};
  }
  // The buffer holds the item array and the name strings the items point into, so names are copied
  // out before it goes.
  std::vector<std::byte> buffer(size);
  auto* items = reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data());
  // NOCAP100 lets a percentage pass 100 rather than being clipped.
  if (PdhGetFormattedCounterArrayW(counter, PDH_FMT_DOUBLE | PDH_FMT_NOCAP100, &size, &count, items) != ERROR_SUCCESS) {
    return {};
  }
  std::vector<std::pair<std::wstring, double>> values;
  for (DWORD i = 0; i < count; ++i) {
    const auto status = items[i].FmtValue.CStatus;
    // Instances without valid or new data are skipped, so the list can be shorter than count.
    if (status == PDH_CSTATUS_VALID_DATA || status == PDH_CSTATUS_NEW_DATA) {
      values.emplace_back(items[i].szName, items[i].FmtValue.doubleValue);
    }
  }
  return values;
}

class WindowsReadings final : public ReadingSources {
 public:
  WindowsReadings() {
    // Without access rights: enough for the performance query, and no administrator needed.
    drive_ = CreateFileW(L"\\\\.\\PhysicalDrive0", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
    // Without a query both counters stay null and counters() returns at once; the drive handle is
    // opened first and does not depend on the query.
    if (PdhOpenQueryW(nullptr, 0, &query_) != ERROR_SUCCESS) {
      query_ = nullptr;
      return;
    }
    // English paths, so a German or Japanese Windows finds them too.
    if (PdhAddEnglishCounterW(query_, L"\\GPU Engine(*)\\Utilization Percentage", 0, &gpu_) != ERROR_SUCCESS) gpu_ = nullptr;
    if (PdhAddEnglishCounterW(query_, L"\\Thermal Zone Information(*)\\Temperature", 0, &thermal_) != ERROR_SUCCESS) {
      thermal_ = nullptr;
    }
  }

  ~WindowsReadings() override {
    if (drive_ != INVALID_HANDLE_VALUE) CloseHandle(drive_);
    if (query_ != nullptr) PdhCloseQuery(query_);
  }

  WindowsReadings(const WindowsReadings&) = delete;
  WindowsReadings& operator=(const WindowsReadings&) = delete;

  FastSample read_fast() override {
    FastSample sample;
    FILETIME idle{}, kernel{}, user{};
    // Example: kernel 800, user 200, idle 500 give busy 500 and idle 500.
    if (GetSystemTimes(&idle, &kernel, &user)) {
      // Kernel time includes the idle time.
      sample.cpu = CpuTimes{value_of(kernel) + value_of(user) - value_of(idle), value_of(idle)};
    }
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (GlobalMemoryStatusEx(&memory)) sample.memory_load = static_cast<int>(memory.dwMemoryLoad);
    sample.network = network();
    sample.disk = disk();
    counters(sample);
    return sample;
  }

  SlowSample read_slow() override {
    SlowSample sample;
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (GlobalMemoryStatusEx(&memory)) sample.memory = MemorySize{memory.ullTotalPhys, memory.ullAvailPhys};
    // With SystemDrive unset the root "C:\" is used; the trailing backslash makes the drive name a
    // root path.
    const auto drive = to_wide(environment_variable("SystemDrive").value_or("C:") + "\\");
    ULARGE_INTEGER total{}, free{};
    if (GetDiskFreeSpaceExW(drive.c_str(), nullptr, &total, &free)) sample.disk = DiskSpace{free.QuadPart, total.QuadPart};
    SYSTEM_POWER_STATUS power{};
    // A percentage above 100 means the level is unknown and leaves battery empty; only
    // ACLineStatus 1 counts as on mains power.
    if (GetSystemPowerStatus(&power) && power.BatteryLifePercent <= 100) {
      sample.battery = Battery{power.BatteryLifePercent, power.ACLineStatus == 1};
    }
    sample.uptime_ms = GetTickCount64();
    return sample;
  }

 private:
  static std::optional<std::vector<InterfaceCounters>> network() {
    MIB_IF_TABLE2* table = nullptr;
    if (GetIfTable2(&table) != NO_ERROR) return std::nullopt;
    std::vector<InterfaceCounters> interfaces;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
      const auto& row = table->Table[i];
      // Interfaces that are down and loopback interfaces are left out; each kept one is named by
      // its LUID in decimal.
      if (row.OperStatus != IfOperStatusUp || row.Type == IF_TYPE_SOFTWARE_LOOPBACK) continue;
      interfaces.push_back({fmt::format("{}", row.InterfaceLuid.Value), row.InOctets, row.OutOctets});
    }
    FreeMibTable(table);
    return interfaces;
  }

  // Times in 100 ns; the busy time is what the idle time leaves of the query time since boot.
  std::optional<DiskCounters> disk() const {
    if (drive_ == INVALID_HANDLE_VALUE) return std::nullopt;
    DISK_PERFORMANCE performance{};
    DWORD returned = 0;
    if (!DeviceIoControl(drive_, IOCTL_DISK_PERFORMANCE, nullptr, 0, &performance, sizeof performance, &returned,
                         nullptr)) {
      return std::nullopt;
    }
    const auto query = static_cast<std::uint64_t>(performance.QueryTime.QuadPart);
    const auto idle = static_cast<std::uint64_t>(performance.IdleTime.QuadPart);
    // Dividing 100 ns counts by 10,000 gives ms: query 50,000,000 and idle 30,000,000 give 2000 ms
    // busy of 5000; idle above query clamps busy at zero.
    return DiskCounters{static_cast<std::uint64_t>(performance.BytesRead.QuadPart),
                        static_cast<std::uint64_t>(performance.BytesWritten.QuadPart), (query - std::min(idle, query)) / 10'000,
                        query / 10'000, 64};
  }

  // Rate counters need two collections: values are read from the second one on.
  void counters(FastSample& sample) {
    // A failed collection leaves GPU and temperatures unset and does not count as the priming one.
    if (query_ == nullptr || PdhCollectQueryData(query_) != ERROR_SUCCESS) return;
    if (!collected_) {
      collected_ = true;
      return;
    }
    if (gpu_ != nullptr) {
      const auto engines = counter_values(gpu_);
      // Only 3D-engine instances are summed, so the total can pass 100; engines present but none
      // of them 3D give 0, while no engines leave gpu_load unset.
      if (!engines.empty()) {
        double sum = 0;
        for (const auto& [name, value] : engines) {
          if (std::wcsstr(name.c_str(), L"engtype_3D") != nullptr) sum += value;
        }
        sample.gpu_load = sum;
      }
    }
    if (thermal_ != nullptr) {
      // Zones report kelvin: 300 K becomes 26.85 °C, one entry per zone in the order returned.
      for (const auto& [name, kelvin] : counter_values(thermal_)) sample.temperatures.push_back(kelvin - 273.15);
    }
  }

  HANDLE drive_ = INVALID_HANDLE_VALUE;
  PDH_HQUERY query_ = nullptr;
  PDH_HCOUNTER gpu_ = nullptr;
  PDH_HCOUNTER thermal_ = nullptr;
  bool collected_ = false;
};

}  // namespace

// Construction never fails; a source that cannot be opened only leaves its readings empty.
std::unique_ptr<ReadingSources> open_readings() { return std::make_unique<WindowsReadings>(); }

}  // namespace korrimand::platform
