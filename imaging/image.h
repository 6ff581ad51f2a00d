#pragma once
// Decoded images and the operations on them (placeholder until the imaging layer lands).
