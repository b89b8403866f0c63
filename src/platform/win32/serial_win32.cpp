// COM ports: listed through SetupAPI (the device's "PortName" and its hardware id's USB ids), opened
// by "\\.\COMn" with the comm API. A COM port is one process's alone by nature: a second CreateFileW
// fails with ERROR_ACCESS_DENIED (under Wine a named event stands in, below).
// A virtual deck's line is a named pipe ("\\.\pipe\..."): it opens by its name too, but has no comm
// state, timeouts or modem lines, so it is read and written with overlapped calls of its own.
// A virtual deck's line is a named pipe ("\\.\pipe\..."): it opens by its name too, but has no comm
// state, timeouts or modem lines, so it is read and written with overlapped calls of its own.

#include "platform/serial.h"

#include <windows.h>
// SetupAPI after windows.h, which it builds on.
#include <setupapi.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/win32/named_pipe.h"
#include "platform/win32/usb_hardware_id.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

constexpr std::string_view port_in_use = "the port is in use by another program";

// The interface that serial port drivers register, and the setup class "Ports" (COM and LPT) for the
// drivers that register none: together they are every COM port Device Manager shows.
constexpr GUID comport_interface = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};
constexpr GUID ports_class = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// "COM9" from "COM9" or "\\.\COM9".
std::string_view bare_name(std::string_view name) {
  if (name.starts_with("\\\\.\\")) name.remove_prefix(4);
  return name;
}

// The device namespace reaches COM10 and above too, which the plain name does not.
std::wstring device_path(std::string_view name) { return L"\\\\.\\" + to_wide(bare_name(name)); }

bool is_com_name(std::string_view name) {
  if (name.size() < 4) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  if (upper(name[0]) != 'C' || upper(name[1]) != 'O' || upper(name[2]) != 'M') return false;
  return std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string port_name_of(HDEVINFO set, SP_DEVINFO_DATA& device) {
  HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
  if (key == INVALID_HANDLE_VALUE) return {};
  std::array<wchar_t, 64> value{};
  DWORD type = 0;
  DWORD size = static_cast<DWORD>((value.size() - 1) * sizeof(wchar_t));
  const LSTATUS read = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return {};
  return to_utf8(std::wstring_view(value.data()));
}

// The first of the device's hardware ids (a list of strings) that names USB ids.
std::optional<UsbIds> usb_ids_of(HDEVINFO set, SP_DEVINFO_DATA& device) {
  std::vector<wchar_t> ids(1024, L'\0');
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, &type, reinterpret_cast<BYTE*>(ids.data()),
                                         static_cast<DWORD>((ids.size() - 2) * sizeof(wchar_t)), nullptr) ||
      type != REG_MULTI_SZ) {
    return std::nullopt;
  }
  for (const wchar_t* id = ids.data(); *id != L'\0'; id += std::wcslen(id) + 1) {
    if (auto parsed = parse_usb_hardware_id(to_utf8(id))) return parsed;
  }
  return std::nullopt;
}

void add_ports(const GUID& guid, DWORD flags, std::vector<SerialPortInfo>& ports) {
  HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, flags | DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
    std::string name = port_name_of(set, device);
    if (!is_com_name(name)) continue;  // the Ports class holds printer ports too
    if (std::any_of(ports.begin(), ports.end(), [&](const SerialPortInfo& seen) { return seen.name == name; })) continue;
    SerialPortInfo info{std::move(name), false, 0, 0, false};
    if (const auto ids = usb_ids_of(set, device)) {
      info.usb = true;
      info.vendor_id = ids->vendor_id;
      info.product_id = ids->product_id;
    }
    ports.push_back(std::move(info));
  }
  SetupDiDestroyDeviceInfoList(set);
}

// What a USB serial device that was pulled out answers, depending on the driver; the posix backend
// says the same for a pseudo-terminal whose other side has gone.
bool device_went_away(DWORD code) {
  return code == ERROR_BAD_COMMAND || code == ERROR_DEVICE_NOT_CONNECTED || code == ERROR_GEN_FAILURE ||
         code == ERROR_DEVICE_REMOVED || code == ERROR_ACCESS_DENIED || code == ERROR_NOT_READY;
}

DWORD timeout_ms(std::chrono::milliseconds timeout) {
  return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, MAXDWORD - 1));
}

class ComPort final : public SerialPort {
 public:
  ComPort(std::string name, HANDLE handle, HANDLE claim) : name_(std::move(name)), handle_(handle), claim_(claim) {}
  ~ComPort() override {
    CloseHandle(handle_);
    CloseHandle(claim_);
  }
  ComPort(const ComPort&) = delete;
  ComPort& operator=(const ComPort&) = delete;

  const std::string& name() const override { return name_; }

  // What has arrived, else the first byte to arrive within the timeout and what came with it. The
  // comm API's own form of this (interval and multiplier MAXDWORD) makes Wine wait out the whole
  // timeout even when bytes arrive, which cost every answer of the deck 50 ms; a one-byte read ends
  // with its byte everywhere.
  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    auto got = read_available(into);
    if (!got || *got > 0 || into.empty() || timeout_ms(timeout_) == 0) return got;
    if (auto set = apply_timeouts(ReadMode::first_byte); !set) return std::unexpected(set.error());
    auto first = read_now(into.first(1));
    if (first && *first == 0) return still_there();
    if (!first || into.size() == 1) return first;
    auto rest = read_available(into.subspan(1));
    if (!rest) return std::unexpected(rest.error());
    return 1 + *rest;
  }

  Result<std::size_t> read_available(std::span<std::uint8_t> into) override {
    if (auto set = apply_timeouts(ReadMode::immediate); !set) return std::unexpected(set.error());
    return read_now(into);
  }

  Status write(std::span<const std::uint8_t> bytes) override {
    DWORD sent = 0;
    if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &sent, nullptr)) {
      return failure("writing");
    }
    // The write limit ended the call before everything left.
    if (sent < bytes.size()) return fail("writing {}: timed out after {} of {} bytes", name_, sent, bytes.size());
    return {};
  }

  Status flush() override {
    if (!FlushFileBuffers(handle_)) return failure("flushing");
    return {};
  }

  Status set_timeout(std::chrono::milliseconds timeout) override {
    timeout_ = timeout;
    applied_ = false;
    return apply_timeouts(read_mode_);
  }

  Status set_dtr(bool on) override {
    // A port without modem lines (Wine's COM port on a pseudo-terminal) refuses; that is "no DTR
    // line", as on Linux, not a failure.
    EscapeCommFunction(handle_, on ? SETDTR : CLRDTR);
    return {};
  }

  // Waiting on a COM handle takes overlapped I/O and WaitCommEvent; the loops that read a port (the
  // sync, the flasher) read with the port's timeout instead, so this backend offers no waitable.
  const Waitable* waitable() const override { return nullptr; }

  Status configure(const SerialSettings& settings) {
    timeout_ = settings.timeout;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle_, &dcb)) return fail(windows_error(GetLastError()));
    dcb.BaudRate = settings.baud;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDtrControl = settings.assert_dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    if (!SetCommState(handle_, &dcb)) return fail(windows_error(GetLastError()));
    if (auto set = apply_timeouts(ReadMode::immediate); !set) return set;
    PurgeComm(handle_, PURGE_RXCLEAR);
    return set_dtr(settings.assert_dtr);
  }

 private:
  // A read either takes only what has arrived, or waits up to the timeout for what it asks.
  enum class ReadMode { immediate, first_byte };

  Status apply_timeouts(ReadMode mode) {
    if (applied_ && mode == read_mode_) return {};
    COMMTIMEOUTS timeouts{};
    const DWORD limit = timeout_ms(timeout_);
    if (mode == ReadMode::first_byte) {
      timeouts.ReadTotalTimeoutConstant = limit;
    } else {
      timeouts.ReadIntervalTimeout = MAXDWORD;  // with both totals 0: return at once
    }
    timeouts.WriteTotalTimeoutConstant = limit;
    if (!SetCommTimeouts(handle_, &timeouts)) return failure("setting the timeouts of");
    read_mode_ = mode;
    applied_ = true;
    return {};
  }

  Result<std::size_t> read_now(std::span<std::uint8_t> into) {
    DWORD got = 0;
    if (!ReadFile(handle_, into.data(), static_cast<DWORD>(into.size()), &got, nullptr)) return failure("reading");
    return static_cast<std::size_t>(got);
  }

  // Silence for a whole timeout, or a device that has gone: Wine reads a pseudo-terminal whose other
  // side closed as silence, and a driver may too. The port's status cannot be read from a device that
  // is no longer there, so the caller's time-out becomes an error that names the port.
  Result<std::size_t> still_there() const {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle_, &errors, &status)) return failure("reading");
    return std::size_t{0};
  }

  // "reading COM9: ..." from the last error.
  std::unexpected<Error> failure(std::string_view doing) const {
    const DWORD code = GetLastError();
    if (device_went_away(code)) return fail("{} {}: the device went away", doing, name_);
    return fail(wrap(windows_error(code), fmt::format("{} {}", doing, name_)));
  }

  std::string name_;
  HANDLE handle_;
  HANDLE claim_;
  std::chrono::milliseconds timeout_{50};
  ReadMode read_mode_ = ReadMode::immediate;
  bool applied_ = false;
};


// A virtual deck's line, by its pipe name. Reads and writes keep the port's timeout as a COM port's
// do; the rate asked for is handed to the deck, which watches for the bootloader's 1200-baud touch.
class PipePort final : public SerialPort {
 public:
  PipePort(std::string name, PipeHandle pipe, HANDLE claim, std::chrono::milliseconds timeout)
      : name_(std::move(name)), pipe_(std::move(pipe)), claim_(claim), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        timeout_(timeout) {}
  ~PipePort() override { CloseHandle(claim_); }
  PipePort(const PipePort&) = delete;
  PipePort& operator=(const PipePort&) = delete;

  [[nodiscard]] bool made() const { return static_cast<bool>(done_); }
  const std::string& name() const override { return name_; }

  // A read of a byte-mode pipe ends as soon as anything is there, with what is there: one call takes
  // what has arrived or waits for the first bytes.
  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    if (into.empty() || timeout_ms(timeout_) == 0) return read_available(into);
    return transfer(false, into.data(), into.size(), timeout_ms(timeout_));
  }

  Result<std::size_t> read_available(std::span<std::uint8_t> into) override {
    DWORD waiting = 0;
    if (!PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, &waiting, nullptr)) return failure("reading", GetLastError());
    if (waiting == 0 || into.empty()) return std::size_t{0};
    // What is there is read at once; the limit only guards against a pipe that says otherwise.
    return transfer(false, into.data(), std::min<std::size_t>(into.size(), waiting), timeout_ms(timeout_));
  }

  Status write(std::span<const std::uint8_t> bytes) override {
    // WriteFile takes a const buffer; the read's and write's calls share one path below.
    auto sent = transfer(true, const_cast<std::uint8_t*>(bytes.data()), bytes.size(), timeout_ms(timeout_));
    if (!sent) return std::unexpected(sent.error());
    if (*sent < bytes.size()) return std::unexpected(write_timed_out(name_, *sent, bytes.size()));
    return {};
  }

  // A write ends once the pipe holds its bytes; nothing waits on this side.
  Status flush() override { return {}; }

  Status set_timeout(std::chrono::milliseconds timeout) override {
    timeout_ = timeout;
    return {};
  }

  // A pipe has no modem lines: "no DTR line", as on a pseudo-terminal.
  Status set_dtr(bool) override { return {}; }

 private:
  // One overlapped read or write within `wait_ms`; a call given up at its limit counts what it moved.
  Result<std::size_t> transfer(bool writing, std::uint8_t* bytes, std::size_t count, DWORD wait_ms) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = done_.get();
    const auto size = static_cast<DWORD>(count);
    const BOOL started = writing ? WriteFile(pipe_.get(), bytes, size, nullptr, &overlapped)
                                 : ReadFile(pipe_.get(), bytes, size, nullptr, &overlapped);
    const IoEnd end = finish_io(pipe_.get(), overlapped, started, wait_ms);
    if (end.error != 0 && end.error != ERROR_OPERATION_ABORTED) return failure(writing ? "writing" : "reading", end.error);
    return static_cast<std::size_t>(end.bytes);
  }

  std::unexpected<Error> failure(std::string_view doing, DWORD code) const {
    if (pipe_closed(code) || device_went_away(code)) return fail("{} {}: the device went away", doing, name_);
    return fail(wrap(windows_error(code), fmt::format("{} {}", doing, name_)));
  }

  std::string name_;
  PipeHandle pipe_;
  HANDLE claim_;
  PipeHandle done_;
  std::chrono::milliseconds timeout_;
};

// The named event that marks a port as held by one of our processes. Kernel object names take no
// backslash after their namespace, so a pipe's is named by its leaf.
std::wstring claim_name(std::string_view name) {
  if (is_pipe_name(name)) return L"Global\\Korrimand.port.pipe." + to_wide(pipe_leaf(name));
  return L"Global\\Korrimand.port." + to_wide(bare_name(name));
}

// A deck's line always has an instance listening; one that is busy (another program's pipe, or a
// deck making its next instance) is waited for briefly, then it is in use.
constexpr DWORD busy_line_wait_ms = 1000;

Result<std::unique_ptr<SerialPort>> open_pipe_port(std::string_view name, const SerialSettings& settings, HANDLE claim) {
  const std::wstring path = to_wide(name);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_line_wait_ms);
  for (;;) {
    PipeHandle pipe(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                                nullptr));
    if (pipe) {
      set_line_rate(name, settings.baud);
      auto port = std::make_unique<PipePort>(std::string(name), std::move(pipe), claim, settings.timeout);
      if (!port->made()) return fail(windows_error(GetLastError()));
      return std::unique_ptr<SerialPort>(std::move(port));
    }
    const DWORD code = GetLastError();
    if (code != ERROR_PIPE_BUSY) {
      CloseHandle(claim);
      return fail(windows_error(code));
    }
    const DWORD left = milliseconds_until(deadline);
    if (left == 0) {
      CloseHandle(claim);
      return fail("{}", port_in_use);
    }
    if (!WaitNamedPipeW(path.c_str(), left)) {
      const DWORD waited = GetLastError();
      if (waited == ERROR_FILE_NOT_FOUND) {
        CloseHandle(claim);
        return fail(windows_error(waited));
      }
      if (waited != ERROR_SEM_TIMEOUT) Sleep(5);
    }
  }
}

}  // namespace

Result<std::vector<SerialPortInfo>> list_serial_ports() {
  std::vector<SerialPortInfo> ports;
  add_ports(comport_interface, DIGCF_DEVICEINTERFACE, ports);
  add_ports(ports_class, 0, ports);
  return ports;
}

bool serial_device_exists(std::string_view name) {
  if (is_pipe_name(name)) {
    // A line with an instance free answers at once, a busy one waits out the 1 ms; only a name that
    // no deck serves answers "not found".
    return WaitNamedPipeW(to_wide(name).c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND;
  }
  const std::string_view bare = bare_name(name);
  if (!is_com_name(bare)) return false;
  std::array<wchar_t, 512> target{};
  if (QueryDosDeviceW(to_wide(bare).c_str(), target.data(), static_cast<DWORD>(target.size())) != 0) return true;
  // Wine defines only the COM ports it found at start-up; a link added to the prefix's dosdevices
  // later (scripts/wine-virtual-deck) opens but is unknown to QueryDosDeviceW. An open without access
  // rights finds it; a port that another program holds answers ERROR_ACCESS_DENIED, and is there too.
  const std::wstring path = device_path(bare);
  HANDLE probe = CreateFileW(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return true;
  }
  return GetLastError() == ERROR_ACCESS_DENIED;
}

Result<std::unique_ptr<SerialPort>> open_serial_port(std::string_view name, const SerialSettings& settings) {
  // Windows refuses a second open of a COM port by itself; Wine does not, and two programs on one
  // deck would each take the other's answers. A named event per port, which lives while a handle to
  // it is open (a process that dies closes its handles), keeps Korrimand's own openers apart there.
  HANDLE claim = CreateEventW(nullptr, TRUE, FALSE, claim_name(name).c_str());
  if (claim == nullptr) return fail(windows_error(GetLastError()));
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(claim);
    return fail("{}", port_in_use);
  }
  if (is_pipe_name(name)) return open_pipe_port(name, settings, claim);
  const std::wstring path = device_path(name);
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    CloseHandle(claim);
    if (code == ERROR_ACCESS_DENIED) return fail("{}", port_in_use);
    return fail(windows_error(code));
  }
  auto port = std::make_unique<ComPort>(std::string(name), handle, claim);
  if (auto configured = port->configure(settings); !configured) return std::unexpected(configured.error());
  return port;
}

}  // namespace korrimand::platform
