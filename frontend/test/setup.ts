// Shared set-up of the unit tests: IndexedDB for jsdom, and Testing Library's clean-up.
import "fake-indexeddb/auto";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";

afterEach(() => {
  cleanup();
});
