/*
 * Puts a zero in the last byte of the caption face name and of each effect name.
 */
#include "engine/records/saver_settings.h"

void terminateTextFields(SaverSettings& settings) {
    settings.captions.faceName[sizeof settings.captions.faceName - 1] = '\0';
    for (TransitionEffect& effect : settings.effects.entries)
        effect.name[sizeof effect.name - 1] = '\0';
}
