/*
 * Loads and saves the converter's window position and fields under one settings key. Reading looks
 * each name up in the schema first, so that a missing value gets its default there; writing goes
 * straight to the store. The job count is brought into range on reading only and is written as
 * given.
 */
#include "ConverterSettings.h"

#include <algorithm>
#include <thread>

#include "CompanionSettings.h"
#include "SettingsSchema.h"
#include "SettingsStore.h"

namespace brivel::convert {
namespace {

// The companions' routines with the defaults of the schema.
int ReadInt(const char* name) {
    const SettingDefinition* definition = FindConverterSetting(name);
    return ReadKeyInt(kConverterSettingsKey, name, definition ? definition->viewerDefaultInt : 0);
}

std::string ReadText(const char* name) {
    const SettingDefinition* definition = FindConverterSetting(name);
    // A definition without a default text, like a name the schema lacks, gives "" here rather than
    // a null pointer.
    const char* fallback = definition && definition->viewerDefaultText ? definition->viewerDefaultText : "";
    return ReadKeyText(kConverterSettingsKey, name, fallback);
}

bool WriteInt(const char* name, int value) { return WriteKeyInt(kConverterSettingsKey, name, value); }
bool WriteText(const char* name, const std::string& text) { return WriteKeyText(kConverterSettingsKey, name, text); }

}  // namespace

int DefaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown, which becomes 1; 128 cores give
    // 64.
    return std::clamp(static_cast<int>(cores == 0 ? 1 : cores), 1, kMaxJobs);
}

ConverterSettings ReadConverterSettings() {
    ConverterSettings settings;
    settings.top = ReadInt("Top");
    settings.left = ReadInt("Left");
    settings.folder = ReadText("Folder");
    settings.input = ReadText("Input");
    settings.recursive = IsFlagTextOnForEditor(ReadText("Recursive"));
    settings.outputIndex = ReadInt("OutputIndex");
    settings.quality = ReadText("Quality");
    const int jobs = ReadInt("Jobs");
    // A stored 0 or -3 gives the default, 200 gives 64.
    settings.jobs = jobs <= 0 ? DefaultJobs() : std::min(jobs, kMaxJobs);
    return settings;
}

bool WriteConverterSettings(const ConverterSettings& settings) {
    bool ok = WriteInt("Top", settings.top);
    // The write stands left of && so that it runs even after an earlier one failed; the other way
    // round, one failure would skip all later values.
    ok = WriteInt("Left", settings.left) && ok;
    ok = WriteText("Folder", settings.folder) && ok;
    ok = WriteText("Input", settings.input) && ok;
    ok = WriteText("Recursive", settings.recursive ? "true" : "false") && ok;
    ok = WriteInt("OutputIndex", settings.outputIndex) && ok;
    ok = WriteText("Quality", settings.quality) && ok;
    ok = WriteInt("Jobs", settings.jobs) && ok;
    return ok;
}

}  // namespace brivel::convert
