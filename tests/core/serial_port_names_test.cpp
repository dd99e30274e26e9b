// SPDX-License-Identifier: GPL-3.0-or-later
// The port drop-down's names, from a made-up /dev and /sys.

#include <gtest/gtest.h>

#include <string>

#include "../support/fake_serial_system.h"
#include "link/serial_port.h"

TEST(SerialPortNames, UsbAdaptersByNameWithTheirStableLinks) {
    FakeSerialSystem fake;
    fake.usbAdapter("ttyUSB0", "1-1", "FTDI", "FT232R USB UART", "A50285BI");
    fake.usbAdapter("ttyACM0", "1-2", "", "Arduino Uno", "");
    fake.file("dev/ttyUSB1", "");  // a tty sysfs knows nothing about
    fake.byIdLink("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
    // ttyS0 has a real UART behind it, ttyS1 only a node.
    fake.file("dev/ttyS0", "");
    fake.file("dev/ttyS1", "");
    fake.file("sys/class/tty/ttyS0/type", "4");
    fake.file("sys/class/tty/ttyS1/type", "0");

    const std::vector<DescribedPort> ports = describeSerialPorts(fake.dev(), fake.sys());
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].label, "ttyUSB0 \u2014 FTDI FT232R USB UART (serial A50285BI)");
    EXPECT_EQ(ports[0].path, fake.byId("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
    EXPECT_EQ(ports[1].label, "ttyUSB1");
    EXPECT_EQ(ports[1].path, fake.dev() + "/ttyUSB1");
    EXPECT_EQ(ports[2].label, "ttyACM0 \u2014 Arduino Uno");
    EXPECT_EQ(ports[3].label, "ttyS0");
    EXPECT_EQ(ports[3].path, fake.dev() + "/ttyS0");
    // USB adapters are known as such, whatever sysfs says of them; a built-in UART is not one.
    EXPECT_TRUE(ports[0].usb && ports[1].usb && ports[2].usb);
    EXPECT_FALSE(ports[3].usb);
}
