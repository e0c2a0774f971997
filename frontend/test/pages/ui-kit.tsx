// A test page: every component of the UI kit and every icon by name, in the theme the browser suite
// sets; with "?popover" only a menu anchored near the bottom of the viewport.
import "../../common-ui/tokens.css";
import "../../common-ui/ui.css";
import "./ui-kit.css";

import { useState, type ReactNode } from "react";
import { createRoot } from "react-dom/client";

import {
  Button,
  Card,
  CodeInput,
  ColorPicker,
  ConfirmDeleteModal,
  DataTable,
  DatePicker,
  EmptyState,
  ErrorBoundary,
  HeaderActionButton,
  Icon,
  ICON_NAMES,
  Loader,
  Modal,
  NumberField,
  PageHeader,
  PopoverMenu,
  SegmentedControl,
  Select,
  StatGrid,
  TabPanel,
  Tabs,
  TextArea,
  TextField,
  themeStore,
  type ThemePreference,
} from "../../common-ui";

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="gallery__section">
      <h2 className="gallery__heading">{title}</h2>
      <div className="gallery__row">{children}</div>
    </section>
  );
}

function Broken(): ReactNode {
  throw new Error("A chart that cannot draw");
}

function Gallery() {
  const [mix, setMix] = useState("trimix");
  const [tab, setTab] = useState("profile");
  const [depth, setDepth] = useState<number | null>(45);
  const [gas, setGas] = useState("ean50");
  const [colour, setColour] = useState("#64c88c");
  const [date, setDate] = useState<string | null>(null);
  const [selectedRow, setSelectedRow] = useState<string | null>("s2");
  const [modal, setModal] = useState<"none" | "edit" | "delete">("none");

  return (
    <main className="gallery">
      <PageHeader
        title="Wreck of the Thistle, 60 m"
        onEditTitle={() => {}}
        meta="Trimix 18/45 · GF 30/75 · Edited 2h ago"
        metrics={[
          { id: "rt", label: "Run time", value: "84", unit: "min" },
          { id: "deco", label: "Deco", value: "52", unit: "min", tone: "warn" },
          { id: "cns", label: "CNS", value: "38", unit: "%", tone: "ok" },
        ]}
        actions={
          <>
            <HeaderActionButton icon="share" label="Share plan" />
            <HeaderActionButton icon="download" label="Export the report as PDF" text="Export" variant="primary" />
          </>
        }
        back={{ label: "Gases", onClick: () => {} }}
        next={{ label: "Review", onClick: () => {}, disabledReason: "Fix the gas switch first" }}
        tabs={
          <Tabs
            idBase="gallery"
            active={tab}
            onChange={setTab}
            tabs={[
              { id: "profile", label: "Profile" },
              { id: "schedule", label: "Schedule" },
              { id: "tissues", label: "Tissues" },
              { id: "gas", label: "Gas ledger" },
              { id: "scenarios", label: "Scenarios" },
              { id: "report", label: "Report" },
            ]}
          />
        }
      />
      <TabPanel idBase="gallery" tabIdValue={tab} className="gallery__panel">
        Panel of the {tab} tab
      </TabPanel>

      <Section title="Buttons">
        <Button icon="plus">New plan</Button>
        <Button variant="secondary" icon="save">
          Save
        </Button>
        <Button variant="ghost">Cancel</Button>
        <Button color="error" icon="trash">
          Delete
        </Button>
        <Button variant="secondary" color="error" small>
          Remove
        </Button>
        <Button small disabled>
          Disabled
        </Button>
        <Button variant="secondary" onClick={() => setModal("edit")}>
          Open modal
        </Button>
        <Button variant="secondary" color="error" onClick={() => setModal("delete")}>
          Open delete
        </Button>
      </Section>

      <Section title="Fields">
        <TextField label="Plan name" defaultValue="Thistle" />
        <NumberField label="Bottom depth" unit="m" value={depth} onCommit={setDepth} min={1} max={150} />
        <NumberField label="Stops" value={12} onCommit={() => {}} min={1} max={10} integer />
        <TextArea label="Notes" defaultValue="Shot line on the bow; current from the north." />
        <Select label="Deco gas" value={gas} onChange={setGas} options={[{ value: "ean50", label: "EAN50" }, { value: "o2", label: "Oxygen" }, { value: "ean80", label: "EAN80" }]} />
        <DatePicker label="Dive date" value={date} onChange={setDate} />
      </Section>

      <Section title="Choices">
        <SegmentedControl label="Circuit" value={mix} onChange={setMix} options={[{ value: "air", label: "Air" }, { value: "nitrox", label: "Nitrox" }, { value: "trimix", label: "Trimix" }, { value: "ccr", label: "CCR" }]} />
        <ColorPicker value={colour} onChange={setColour} />
        <CodeInput onComplete={() => {}} value="1234" />
      </Section>

      <Section title="Table and stats">
        <div className="gallery__wide">
          <DataTable
            stickyHeader
            selectedId={selectedRow}
            onRowClick={(row) => setSelectedRow(row.id)}
            columns={[
              { key: "depth", label: "Depth", unit: "m", align: "right" },
              { key: "stop", label: "Stop", unit: "min", align: "right" },
              { key: "run", label: "Run", unit: "min", align: "right" },
              { key: "gas", label: "Gas" },
            ]}
            rows={[
              { id: "s1", data: { depth: "21", stop: "1", run: "31", gas: "EAN50" }, color: "#64c88c" },
              { id: "s2", data: { depth: "15", stop: "3", run: "35", gas: "EAN50" }, color: "#64c88c", warning: "ppO2 1.25 bar" },
              { id: "s3", data: { depth: "6", stop: "18", run: "56", gas: "Oxygen" }, color: "#e07878" },
            ]}
          />
        </div>
        <StatGrid
          items={[
            { id: "otu", label: "OTU", value: "112" },
            { id: "cns", label: "CNS", value: "38%", tone: "ok" },
            { id: "gas", label: "Reserve", value: "41 bar", tone: "warn" },
            { id: "end", label: "END", value: "31 m", tone: "danger" },
          ]}
        />
      </Section>

      <Section title="Cards and states">
        <Card icon="cylinder" title="Back gas" action={<HeaderActionButton icon="edit" label="Edit gas" />}>
          Twin 12 L, 232 bar, Trimix 18/45
        </Card>
        <Card highlight icon="shield" title="Bailout covered">
          Every segment reaches the surface on the carried gas.
        </Card>
        <EmptyState icon="dives" title="No dives yet" message="Sync a dive computer or import a FIT file." action={<Button small icon="sync">Sync</Button>} />
        <Loader label="Planning" />
        <ErrorBoundary onGoHome={() => {}}>
          <Broken />
        </ErrorBoundary>
      </Section>

      <Section title={`Icons (${ICON_NAMES.length})`}>
        <div className="gallery__icons">
          {ICON_NAMES.map((name) => (
            <div key={name} className="gallery__icon">
              <Icon name={name} size={24} />
              <span>{name}</span>
            </div>
          ))}
        </div>
      </Section>

      <Modal
        open={modal === "edit"}
        onClose={() => setModal("none")}
        title="Edit gas"
        subtitle="Bottom mix of the plan"
        discardConfirmation={{ message: "Your edits to this gas will be lost." }}
        footer={
          <div className="modal__actions">
            <Button variant="secondary" onClick={() => setModal("none")}>
              Cancel
            </Button>
            <Button>Save</Button>
          </div>
        }
      >
        <NumberField label="Oxygen" unit="%" value={18} onCommit={() => {}} min={5} max={100} />
      </Modal>
      <ConfirmDeleteModal open={modal === "delete"} itemName="Wreck of the Thistle" severity="escalated" onCancel={() => setModal("none")} onConfirm={() => setModal("none")} />
    </main>
  );
}

const items = Array.from({ length: 14 }, (_, index) => ({ id: `g${index}`, label: `Gas ${index + 1}` }));

function BottomMenu() {
  const [anchor, setAnchor] = useState<HTMLButtonElement | null>(null);
  const [open, setOpen] = useState(false);
  return (
    <div id="root-popover">
      <button ref={setAnchor} className="btn btn-secondary bottom-anchor" onClick={() => setOpen(true)}>
        Choose gas
      </button>
      <PopoverMenu open={open} anchor={anchor} items={items} label="Gases" onSelect={() => setOpen(false)} onClose={() => setOpen(false)} />
    </div>
  );
}

const api = { setPreference: (preference: ThemePreference) => themeStore().getState().setPreference(preference) };
(window as unknown as { benthorixTest: typeof api }).benthorixTest = api;
themeStore();
createRoot(document.getElementById("root")!).render(new URLSearchParams(location.search).has("popover") ? <BottomMenu /> : <Gallery />);
void document.fonts.ready.then(() => {
  requestAnimationFrame(() => {
    document.documentElement.dataset.ready = "true";
  });
});
