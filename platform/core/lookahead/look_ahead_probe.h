#pragma once
// What tests see of the look-ahead's work: how much of what the scan asked
// the workers had prepared, and a probe that, once installed, makes every
// call of the scan wait until the workers have settled, so that what they
// can prepare is prepared by then whatever the machine's speed. The program
// installs none; then each call of the scan only looks at one pointer.

#include <atomic>
#include <cstddef>
#include <functional>

namespace platform {

// What the scan of one search took from the look-ahead, and what it found
// not prepared and did itself: whether the workers were ahead of it at all.
struct LookAheadCounts {
  int workers = 0;
  // With a probe only: the workers that took a job at all.
  int workersAtWork = 0;
  std::size_t listingsTaken = 0;  // Listings a search delivered from.
  // Subdirectories the scan entered on a worker's descriptor and listing,
  // and those it had to list itself (also where no worker had got to).
  std::size_t directoriesPrepared = 0;
  std::size_t listedByScan = 0;
  // Candidates the scan asked about that a worker had answered, and those it
  // had to read itself.
  std::size_t answersPrepared = 0;
  std::size_t answersLeftToTheScan = 0;
  // With a probe only: jobs still queued at the end for directories the
  // workers had been told the scan was done with,
  std::size_t strayJobs = 0;
  // and settles that found every worker parked for good while a job waited.
  std::size_t parkedWithWork = 0;
  // The most entries held at once in listings, those under way included.
  std::size_t mostListedEntries = 0;
  // Parts of directories listed in parts that the scan read itself.
  std::size_t partsLeftToTheScan = 0;
};

struct LookAheadProbe {
  // Workers of every look-ahead started while installed, when above 0.
  int workers = 0;
  // The processors the workers are taken to run on, when above 0.
  int processors = 0;
  // The entries the look-ahead's listings may hold at once, and the entries
  // of one part of a directory listed in parts, when above 0.
  std::size_t listedEntries = 0;
  std::size_t partEntries = 0;
  // While set the workers start no answer, only listings.
  std::atomic<bool> holdAnswers = false;
  // While set a worker that has taken a listing waits before it lists
  // (cleared with notify_all), counted in `listingsHeld`; a settle then
  // ends once every worker is parked or held.
  std::atomic<bool> holdListings = false;
  std::atomic<int> listingsHeld = 0;
  // Called on the GUI thread after each settle, before the scan goes on.
  std::function<void()> settled;
  // Set by the running look-ahead for use in `settled`: lets parked workers
  // look at the switches again, and waits until they have settled again.
  std::function<void()> wake;
  std::function<void()> settle;
  // The latest look-ahead's, written as it ends.
  LookAheadCounts counts;
};

// Installs a probe for the look-ahead started next; null removes it.
void InstallLookAheadProbe(LookAheadProbe* probe);
LookAheadProbe* TheLookAheadProbe();

}  // namespace platform
