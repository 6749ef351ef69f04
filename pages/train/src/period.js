// Where a value falls within something that repeats every `period` (a cycle of time, a
// closed track, the ring of stations): from 0 up to, not including, period, for values
// below 0 too.
export function withinPeriod(value, period) {
  return ((value % period) + period) % period;
}
