// QualitySettings: the engine's graphics quality level, 0 (lowest) to 3
// (highest). At start-up the engine picks the level the machine can carry:
// the lower of the levels its memory and its processor count allow
// (InitialLevelFor). A host without a window renders nothing, so the level
// only tells the game code what the machine could afford.
//
// Thread rule: main thread only.
#pragma once

namespace rt {

class QualitySettings {
public:
    static constexpr int kLevelCount = 4;

    static int GetQualityLevel();
    // Levels outside 0..3 are clamped into it, as the engine does.
    static void SetQualityLevel(int level);

    // Memory below 2, 4 or 8 GiB gives 0, 1 or 2; fewer than 2, 4 or 8
    // processors likewise; the lower of the two wins, otherwise 3.
    static int InitialLevelFor(int systemMemoryMB, int processorCount);
};

}  // namespace rt
