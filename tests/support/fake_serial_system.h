// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A made-up /dev and /sys in a scratch folder, for the port list: USB adapters with their sysfs
// entries and by-id links, plugged in and pulled out while a test runs.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

struct FakeSerialSystem {
    FakeSerialSystem() {
        namespace fs = std::filesystem;
        root = fs::temp_directory_path() / ("fake-sysfs-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "dev/serial/by-id");
    }
    ~FakeSerialSystem() { std::filesystem::remove_all(root); }
    FakeSerialSystem(const FakeSerialSystem&) = delete;
    FakeSerialSystem& operator=(const FakeSerialSystem&) = delete;

    void file(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text << "\n";
    }
    // A USB adapter: its tty under /dev (a plain file, or a link to `device` when given, such
    // as a pseudo-terminal that can really be opened), the tty's sysfs entry pointing into the
    // USB device.
    void usbAdapter(const std::string& tty, const std::string& usb, const std::string& maker,
                    const std::string& product, const std::string& serial,
                    const std::string& device = "") {
        namespace fs = std::filesystem;
        if (device.empty()) {
            file("dev/" + tty, "");
        } else {
            fs::create_symlink(device, root / "dev" / tty);
        }
        const fs::path usbDevice = "sys/devices/pci0000:00/usb1/" + usb;
        const fs::path iface = usbDevice / (usb + ":1.0") / tty;
        fs::create_directories(root / iface);
        if (!maker.empty()) file(usbDevice / "manufacturer", maker);
        file(usbDevice / "product", product);
        if (!serial.empty()) file(usbDevice / "serial", serial);
        fs::create_directories(root / "sys/class/tty" / tty);
        fs::create_symlink(root / iface, root / "sys/class/tty" / tty / "device");
    }
    // The stable link udev makes for an adapter, relative as udev makes it.
    void byIdLink(const std::string& name, const std::string& tty) {
        std::filesystem::create_symlink("../../" + tty, root / "dev/serial/by-id" / name);
    }
    // The adapter of `tty` pulled out: its node, sysfs entry and by-id links go.
    void unplug(const std::string& tty) {
        namespace fs = std::filesystem;
        fs::remove(root / "dev" / tty);
        fs::remove_all(root / "sys/class/tty" / tty);
        for (const fs::directory_entry& link : fs::directory_iterator(root / "dev/serial/by-id")) {
            if (fs::read_symlink(link.path()).filename() == tty) fs::remove(link.path());
        }
    }
    std::string dev() const { return (root / "dev").string(); }
    std::string sys() const { return (root / "sys").string(); }
    std::string byId(const std::string& name) const { return dev() + "/serial/by-id/" + name; }
    std::filesystem::path root;
};
