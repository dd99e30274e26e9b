// SPDX-License-Identifier: GPL-3.0-or-later
// The port drop-down's names, from a made-up /dev and /sys.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "link/serial_port.h"

namespace fs = std::filesystem;

namespace {

struct FakeSystem {
    FakeSystem() {
        root = fs::temp_directory_path() / ("fake-sysfs-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "dev/serial/by-id");
    }
    ~FakeSystem() { fs::remove_all(root); }
    void file(const fs::path& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text << "\n";
    }
    // A USB adapter: its tty under /dev, the tty's sysfs entry pointing into the USB device.
    void usbAdapter(const std::string& tty, const std::string& usb, const std::string& maker,
                    const std::string& product, const std::string& serial) {
        file("dev/" + tty, "");
        const fs::path device = "sys/devices/pci0000:00/usb1/" + usb;
        const fs::path iface = device / (usb + ":1.0") / tty;
        fs::create_directories(root / iface);
        if (!maker.empty()) file(device / "manufacturer", maker);
        file(device / "product", product);
        if (!serial.empty()) file(device / "serial", serial);
        fs::create_directories(root / "sys/class/tty" / tty);
        fs::create_symlink(root / iface, root / "sys/class/tty" / tty / "device");
    }
    std::string dev() const { return (root / "dev").string(); }
    std::string sys() const { return (root / "sys").string(); }
    fs::path root;
};

}  // namespace

TEST(SerialPortNames, UsbAdaptersByNameWithTheirStableLinks) {
    FakeSystem fake;
    fake.usbAdapter("ttyUSB0", "1-1", "FTDI", "FT232R USB UART", "A50285BI");
    fake.usbAdapter("ttyACM0", "1-2", "", "Arduino Uno", "");
    fake.file("dev/ttyUSB1", "");  // a tty sysfs knows nothing about
    fs::create_symlink("../../ttyUSB0",
                       fake.root / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // ttyS0 has a real UART behind it, ttyS1 only a node.
    fake.file("dev/ttyS0", "");
    fake.file("dev/ttyS1", "");
    fake.file("sys/class/tty/ttyS0/type", "4");
    fake.file("sys/class/tty/ttyS1/type", "0");

    const std::vector<DescribedPort> ports = describeSerialPorts(fake.dev(), fake.sys());
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].label, "ttyUSB0 \u2014 FTDI FT232R USB UART (serial A50285BI)");
    EXPECT_EQ(ports[0].path,
              fake.dev() + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    EXPECT_EQ(ports[1].label, "ttyUSB1");
    EXPECT_EQ(ports[1].path, fake.dev() + "/ttyUSB1");
    EXPECT_EQ(ports[2].label, "ttyACM0 \u2014 Arduino Uno");
    EXPECT_EQ(ports[3].label, "ttyS0");
    EXPECT_EQ(ports[3].path, fake.dev() + "/ttyS0");
}
