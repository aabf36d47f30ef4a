#pragma once
// Operand broadcast, tiling and the broadcasting multiply.
//
// Broadcast makes an operand look like an array of a target shape: when the shapes agree the
// record shares the operand's buffer (nothing is allocated); otherwise it holds a private
// copy tiled by modulo indexing on every axis. The record frees its copy in BroadcastFree and
// in its destructor, so a throw between the two loses nothing.

#include "core/functors.h"
#include "core/ost_data.h"

struct BroadcastOperand {
    COstData array; // the operand's record without undo; shared or private buffer
    bool ownsCopy = false;

    BroadcastOperand() = default;
    BroadcastOperand(const BroadcastOperand&) = delete;
    BroadcastOperand& operator=(const BroadcastOperand&) = delete;

    // What callers hand to the element engine.
    const COstData& Array() const { return array; }
};

// Builds out so that its array has the target's six sizes. Throws "invalid data type" for an
// operand without type that must be copied, "out of memory", and "cannot broadcast an empty
// array" when the operand has no element along an axis where the target has some.
void Broadcast(BroadcastOperand& out, const COstData& operand, const COstData& target);
// Frees the private copy, if any; the operand is never touched.
void BroadcastFree(BroadcastOperand& operand);

// Fills every element of the already shaped and allocated destination (the source's element
// type) with the source tiled by modulo indexing. Throws "cannot broadcast an empty array"
// when the source has no element along an axis where the destination has some.
void Tile(COstData& destination, const COstData& source);

// destination := a x b (each broadcast to the larger size on every axis, converted to the
// result type of a and b), handed to the destination with the undo label "multiply".
// The functor is filled here and returned.
BinaryOpFunctor& MultiplyArrays(
    BinaryOpFunctor& functor, COstData& destination, const COstData& a, const COstData& b);
// destination := destination x b; the result type is looked up with b first.
BinaryOpFunctor& MultiplyInto(BinaryOpFunctor& functor, COstData& destination, const COstData& b);
