import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";

import { DataTable } from "./data-table";
import { PopoverMenu } from "./popover-menu";
import { placePopover } from "./popover-placement";
import { SegmentedControl } from "./segmented-control";
import { Select } from "./select";
import { Tabs } from "./tabs";

const names = ["Air", "Nitrox", "Trimix"];

function Segmented() {
  const [value, setValue] = useState("Nitrox");
  return <SegmentedControl label="Mix" value={value} onChange={setValue} options={names.map((n) => ({ value: n, label: n }))} />;
}

describe("SegmentedControl", () => {
  it("keeps only the chosen option in the tab order; arrows wrap and choose; Home and End jump", () => {
    render(<Segmented />);
    const radios = () => screen.getAllByRole("radio");
    const checked = () => radios().find((radio) => radio.getAttribute("aria-checked") === "true")?.textContent;
    expect(radios().map((radio) => radio.tabIndex)).toEqual([-1, 0, -1]);
    radios()[1].focus();
    fireEvent.keyDown(radios()[1], { key: "ArrowRight" });
    expect(checked()).toBe("Trimix");
    fireEvent.keyDown(radios()[2], { key: "ArrowRight" });
    expect(checked()).toBe("Air");
    expect(document.activeElement).toBe(radios()[0]);
    fireEvent.keyDown(radios()[0], { key: "ArrowLeft" });
    expect(checked()).toBe("Trimix");
    fireEvent.keyDown(radios()[2], { key: "Home" });
    expect(checked()).toBe("Air");
    fireEvent.keyDown(radios()[0], { key: "End" });
    expect(checked()).toBe("Trimix");
    expect(radios().map((radio) => radio.tabIndex)).toEqual([-1, -1, 0]);
    expect(radios()[2].className).toContain("segmented-option--active");
  });
});

function TabStrip({ onChange }: { onChange?: (id: string) => void }) {
  const [active, setActive] = useState("plan");
  const tabs = [{ id: "plan", label: "Plan" }, { id: "gas", label: "Gas" }, { id: "review", label: "Review" }];
  return (
    <Tabs
      idBase="planner"
      tabs={tabs}
      active={active}
      onChange={(id) => {
        onChange?.(id);
        setActive(id);
      }}
    />
  );
}

describe("Tabs", () => {
  it("names tabs and panels from the base, and wraps arrows with Home and End", () => {
    render(<TabStrip />);
    const tabs = () => screen.getAllByRole("tab");
    expect(tabs()[1].id).toBe("planner-tab-gas");
    expect(tabs()[1].getAttribute("aria-controls")).toBe("planner-panel-gas");
    fireEvent.keyDown(tabs()[0], { key: "ArrowLeft" });
    expect(tabs()[2].getAttribute("aria-selected")).toBe("true");
    expect(document.activeElement).toBe(tabs()[2]);
    fireEvent.keyDown(tabs()[2], { key: "ArrowRight" });
    expect(tabs()[0].className).toContain("tab-active");
    fireEvent.keyDown(tabs()[0], { key: "End" });
    expect(tabs()[2].getAttribute("aria-selected")).toBe("true");
    fireEvent.keyDown(tabs()[2], { key: "Home" });
    expect(tabs()[0].getAttribute("aria-selected")).toBe("true");
  });

  it("swallows the click that ends a mouse drag of more than 5 px, not a smaller one", () => {
    const changes = vi.fn();
    render(<TabStrip onChange={changes} />);
    const strip = screen.getByRole("tablist");
    const gas = screen.getByRole("tab", { name: "Gas" });
    const press = (dx: number) => {
      fireEvent.pointerDown(strip, { pointerType: "mouse", button: 0, clientX: 100 });
      fireEvent.pointerMove(strip, { pointerType: "mouse", clientX: 100 + dx });
      fireEvent.pointerUp(strip, { pointerType: "mouse", clientX: 100 + dx });
      fireEvent.click(gas);
    };
    press(20);
    expect(changes).not.toHaveBeenCalled();
    press(4);
    expect(changes).toHaveBeenCalledWith("gas");
  });
});

function Menu({ onPageKey }: { onPageKey: () => void }) {
  const [open, setOpen] = useState(false);
  const [anchor, setAnchor] = useState<HTMLButtonElement | null>(null);
  const [chosen, setChosen] = useState("b");
  return (
    <div onKeyDown={onPageKey}>
      <button ref={setAnchor} onClick={() => setOpen(true)}>
        Open
      </button>
      <PopoverMenu
        open={open}
        anchor={anchor}
        selectedId={chosen}
        items={[{ id: "a", label: "Alpha" }, { id: "b", label: "Bravo" }, { id: "c", label: "Charlie", disabled: true }, { id: "d", label: "Delta" }]}
        onSelect={(id) => {
          setChosen(id);
          setOpen(false);
        }}
        onClose={() => setOpen(false)}
      />
    </div>
  );
}

describe("PopoverMenu", () => {
  it("focuses the selected item, cycles enabled items, jumps with Home and End, and Escape closes without reaching the page", async () => {
    const pageKey = vi.fn();
    const windowKey = vi.fn();
    window.addEventListener("keydown", windowKey);
    render(<Menu onPageKey={pageKey} />);
    const opener = screen.getByRole("button", { name: "Open" });
    opener.focus();
    fireEvent.click(opener);
    const list = await screen.findByRole("listbox", { name: "Options" });
    const focused = () => (document.activeElement as HTMLElement).textContent;
    await waitFor(() => expect(focused()).toBe("Bravo"));
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    expect(focused()).toBe("Delta"); // Charlie is disabled
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    expect(focused()).toBe("Alpha");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowUp" });
    expect(focused()).toBe("Delta");
    fireEvent.keyDown(document.activeElement!, { key: "Home" });
    expect(focused()).toBe("Alpha");
    fireEvent.keyDown(document.activeElement!, { key: "End" });
    expect(focused()).toBe("Delta");
    windowKey.mockClear();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(list.isConnected).toBe(false);
    expect(pageKey).not.toHaveBeenCalledWith(expect.objectContaining({ key: "Escape" }));
    expect(windowKey).not.toHaveBeenCalled();
    await waitFor(() => expect(document.activeElement).toBe(opener));
    window.removeEventListener("keydown", windowKey);
  });

  it("closes on Tab and on a press of the backdrop, and chooses with Enter", async () => {
    render(<Menu onPageKey={() => {}} />);
    const opener = screen.getByRole("button", { name: "Open" });
    fireEvent.click(opener);
    await waitFor(() => expect((document.activeElement as HTMLElement).textContent).toBe("Bravo"));
    fireEvent.keyDown(document.activeElement!, { key: "Tab" });
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.click(opener);
    fireEvent.pointerDown(await screen.findByTestId("popover-backdrop"));
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.click(opener);
    await waitFor(() => expect((document.activeElement as HTMLElement).textContent).toBe("Bravo"));
    fireEvent.keyDown(document.activeElement!, { key: "Home" });
    fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.click(opener);
    await waitFor(() => expect(screen.getByRole("option", { name: "Alpha" }).getAttribute("aria-selected")).toBe("true"));
  });

  it.each([
    { name: "below with room", anchorTop: 100, height: 200, above: false, maxHeight: 800 - 130 - 18 },
    { name: "above near the bottom", anchorTop: 700, height: 300, above: true, maxHeight: 700 - 18 },
    { name: "below when above is smaller", anchorTop: 60, height: 900, above: false, maxHeight: 800 - 90 - 18 },
    { name: "at least 120 px", anchorTop: 40, height: 900, above: false, maxHeight: 800 - 70 - 18 },
  ])("places the list $name", ({ anchorTop, height, above, maxHeight }) => {
    const anchor = { top: anchorTop, bottom: anchorTop + 30, left: 50, right: 250, width: 200 };
    const placed = placePopover(anchor, { width: 180, height }, { width: 1000, height: 800 });
    expect(placed.above).toBe(above);
    expect(placed.maxHeight).toBe(Math.max(120, maxHeight));
    expect(placed.maxWidth).toBe(976);
  });

  it("clamps the left edge and aligns the end or stretches to the anchor", () => {
    const anchor = { top: 10, bottom: 40, left: 900, right: 990, width: 90 };
    expect(placePopover(anchor, { width: 200, height: 50 }, { width: 1000, height: 800 }).left).toBe(1000 - 12 - 200);
    expect(placePopover({ ...anchor, right: 600 }, { width: 60, height: 50 }, { width: 1000, height: 800 }, "end").left).toBe(540);
    expect(placePopover({ ...anchor, left: 0, right: 90 }, { width: 60, height: 50 }, { width: 1000, height: 800 }, "stretch")).toMatchObject({ left: 12, width: 90 });
  });
});

describe("Select", () => {
  it("shows '{label}: {chosen}', and choosing sends one bubbling change to the hidden native select", async () => {
    const changes: string[] = [];
    const onChange = vi.fn();
    function Form() {
      const [value, setValue] = useState("air");
      return (
        <form onChangeCapture={() => {}} ref={(form) => form?.addEventListener("change", (event) => changes.push((event.target as HTMLSelectElement).value))}>
          <Select
            label="Gas"
            name="gas"
            value={value}
            onChange={(next) => {
              onChange(next);
              setValue(next);
            }}
            options={[{ value: "air", label: "Air" }, { value: "ean32", label: "EAN32" }]}
          />
        </form>
      );
    }
    render(<Form />);
    const trigger = screen.getByRole("button", { name: "Gas: Air" });
    fireEvent.click(trigger);
    fireEvent.click(await screen.findByRole("option", { name: "EAN32" }));
    expect(changes).toEqual(["ean32"]);
    expect(onChange).toHaveBeenCalledWith("ean32");
    expect(screen.getByRole("button", { name: "Gas: EAN32" })).toBeTruthy();
    expect((document.querySelector("select[name='gas']") as HTMLSelectElement).value).toBe("ean32");
  });

  it("names an unlabelled list 'Options'", async () => {
    render(<Select value="a" onChange={() => {}} options={[{ value: "a", label: "A" }]} />);
    fireEvent.click(screen.getByRole("button"));
    expect(await screen.findByRole("listbox", { name: "Options" })).toBeTruthy();
  });
});

describe("DataTable", () => {
  const columns = [{ key: "depth", label: "Depth", unit: "m", align: "right" as const }, { key: "time", label: "Time" }];
  const rows = [
    { id: "r1", data: { depth: "21", time: "3" }, color: "#4a9eca" },
    { id: "r2", data: { depth: "18", time: "5" }, warning: "Gas switch too deep" },
  ];

  it("selects a row on Enter, Space and click, but not from its warning button", () => {
    const rowClick = vi.fn();
    const warningClick = vi.fn();
    render(<DataTable columns={columns} rows={rows} onRowClick={(row) => rowClick(row.id)} onWarningClick={(row) => warningClick(row.id)} />);
    const bodyRows = screen.getAllByRole("row").slice(1);
    fireEvent.keyDown(bodyRows[0], { key: "Enter" });
    fireEvent.keyDown(bodyRows[1], { key: " " });
    fireEvent.click(bodyRows[1]);
    expect(rowClick.mock.calls).toEqual([["r1"], ["r2"], ["r2"]]);
    const warning = screen.getByRole("button", { name: "View warning: Gas switch too deep" });
    fireEvent.click(warning);
    fireEvent.keyDown(warning, { key: "Enter" });
    expect(rowClick).toHaveBeenCalledTimes(3);
    expect(warningClick.mock.calls).toEqual([["r2"]]);
    expect(bodyRows[0].className).toContain("table-row--clickable");
  });

  it("draws the colour rail only when a row has a colour", () => {
    const { container, rerender } = render(<DataTable columns={columns} rows={rows} stickyHeader />);
    expect(container.querySelectorAll("td.table-rail")).toHaveLength(2);
    expect((container.querySelector(".table-rail__bar") as HTMLElement).style.background).toBe("rgb(74, 158, 202)");
    expect(container.querySelector("thead")?.className).toBe("table-header--sticky");
    rerender(<DataTable columns={columns} rows={[{ id: "x", data: { depth: "1", time: "2" } }]} />);
    expect(container.querySelector(".table-rail")).toBeNull();
    expect(container.querySelector("tr")?.className).toBe("");
  });
});
