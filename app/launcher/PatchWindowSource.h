// IPatchWindowSource: what the patch window reads from the launcher and asks
// of it: the state subscription, the current state and its dialog actions,
// the progress figures and lists of the running launch, the scripted dialog
// answer, and the hand-back of the window instance on close.
//
// MakeLauncherPatchWindowSource() is the product form over the
// LauncherController singleton; tests script their own.
//
// Thread rule: main thread only.
// Ownership: the lists returned are the launcher's, valid until it changes them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher/LauncherController.h"

namespace rt {
class GameObject;
}

class IPatchWindowSource {
public:
    virtual ~IPatchWindowSource() = default;

    // Replaces the state subscription; an empty callback removes it.
    virtual void SetStateListener(std::function<void(int)> onStateChanged) = 0;
    virtual int GetLauncherState() const = 0;
    // Run ConfirmAction / DismissAction of the current launcher state, if any.
    virtual void ConfirmCurrentState() = 0;
    virtual void DismissCurrentState() = 0;

    // 0 to 1 of the current download state's archives, bytes already on
    // disk (complete from an earlier launch, or partial and resumed) included.
    virtual float GetDownloadProgress() const = 0;
    // Bytes per second of the patch downloader; 0 without one.
    virtual std::int64_t GetDownloadSpeed() const = 0;
    virtual std::int64_t GetTotalBytes() const = 0;
    virtual const std::vector<PatchVersionInfo>& GetPatchList() const = 0;
    virtual const std::vector<PatchVersionInfo>& GetRepairPatchList() const = 0;
    virtual int GetUnzipIndex() const = 0;
    // The unpack progress of the archive being unpacked, 0 to 1.
    virtual double GetUnzipProgress() const = 0;
    virtual E_DialogAnswer GetDialogAnswer() const = 0;
    // A step of this launch's update failed: the installed version starts.
    virtual bool HasUpdateFailed() const = 0;
    // The update stopped because the disk cannot hold it.
    virtual bool UpdateLacksSpace() const { return false; }

    // Returns a window instance that still exists to the UI pool (nullptr:
    // it was destroyed meanwhile) and releases the template's reference.
    virtual void ReleaseWindow(rt::GameObject* instance, const std::string& templatePath) = 0;
};

std::unique_ptr<IPatchWindowSource> MakeLauncherPatchWindowSource();
