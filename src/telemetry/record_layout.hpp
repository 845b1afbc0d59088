#pragma once
// Where each field of a 56-byte telemetry record sits, and what the flag and area-of-interest
// bits mean. The recorder writes records with these and the decoder reads them back.

namespace vantrel::telemetry_record {

// Byte offsets.
inline constexpr int kTimeOffset = 0;
inline constexpr int kFlags = 2;
inline constexpr int kHeadPosition = 4;
inline constexpr int kHeadRotation = 10;
inline constexpr int kLeftGazeDirection = 16;
inline constexpr int kRightGazeDirection = 20;
inline constexpr int kLeftGazePoint = 24;
inline constexpr int kRightGazePoint = 30;
inline constexpr int kLeftPupil = 36;
inline constexpr int kRightPupil = 38;
inline constexpr int kLeftOpenness = 40;
inline constexpr int kRightOpenness = 41;
inline constexpr int kReservedA = 42;
inline constexpr int kReservedB = 44;
inline constexpr int kCombinedGazeDirection = 46;
inline constexpr int kCombinedGazePoint = 50;

inline constexpr int kReservedValue = 0xFFFF;
inline constexpr float kHeadPositionScale = 1000;  // millimetres
inline constexpr float kGazePointScale = 10000;    // tenths of a millimetre
inline constexpr double kTimeOffsetUnitUs = 100;

// Flags word.
inline constexpr int kFlagHeadPose = 0x0001;
inline constexpr int kFlagLeftGazeDirection = 0x0002;
inline constexpr int kFlagRightGazeDirection = 0x0004;
inline constexpr int kFlagLeftGazePoint = 0x0008;
inline constexpr int kFlagRightGazePoint = 0x0010;
inline constexpr int kFlagLeftPupil = 0x0020;
inline constexpr int kFlagRightPupil = 0x0040;
inline constexpr int kFlagLeftOpenness = 0x0080;
inline constexpr int kFlagRightOpenness = 0x0100;
inline constexpr int kFlagProximity0 = 0x0200;
inline constexpr int kFlagProximity1 = 0x0400;
inline constexpr int kRotationIndexShift = 11;  // two bits: the left-out rotation component
inline constexpr int kRotationIndexMask = 0x1800;
inline constexpr int kFlagCombinedGazeDirection = 0x2000;
inline constexpr int kFlagCombinedGazePoint = 0x4000;
inline constexpr int kFlagTicksSkipped = 0x8000;

// Area-of-interest byte (first of each record's pair).
inline constexpr int kAoiEvaluated = 0x01;
inline constexpr int kAoiChromaScreen = 0x02;
inline constexpr int kAoiBreathingBall = 0x04;

// Breathing byte (second of the pair): phases 0..3, or this when there is none to report.
inline constexpr int kBreathingPhaseNone = 255;

}  // namespace vantrel::telemetry_record
