#pragma once
// The trained weights of the gesture network, built into the program. GestureWeights.cpp is written
// by tools/gesture_trainer (its first lines say how to regenerate it); it is not edited by hand.
#include "GestureNet.h"

namespace brivel {

[[nodiscard]] GestureWeights BuiltInGestureWeights();

}  // namespace brivel
