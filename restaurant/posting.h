#pragma once
// The restaurant posting: per trading point with lines, the exchange file,
// the shift document and the desk balance; for a fiscal point the fiscal
// hand-over file; one slip for the whole order; and the new order. Every
// database change, the new order included, commits as one; the files get
// their names only after the commit.
namespace restaurant {

class Restouran;

// True when the order was posted and the new order stands (whatever became
// of the slip or of a hand-over, which are shown). False after an error,
// shown, with nothing booked: the order stays open to be paid again.
bool PostCheck(Restouran& order);

// Finishes what a posting that died left (its record): a booked order's
// files named, a rolled-back one's removed. False when it could not.
bool ResumePending();
// The touch window's start of the order: the resume, then the new order
// (CreateNewGIN2, its result).
bool StartOrder(Restouran& order);

// The resume, then the waiting fiscal files handed over when the fiscal
// folder is free; quiet (the touch window's timer). False when a file could
// not be handed over.
bool HandOverWaiting();

}  // namespace restaurant
