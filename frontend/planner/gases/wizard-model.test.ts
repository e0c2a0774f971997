import { describe, expect, it } from "vitest";

import type { PlanGasMix } from "../plan-model";
import { automaticMixName, cardMixLabel } from "./mix-label";
import {
  changeMount,
  compositionValid,
  finishedGas,
  formOfGas,
  mountChoices,
  newGasForm,
  roleFromOxygen,
  savedAsText,
  stepValid,
  wizardSteps,
  type WizardContext,
} from "./wizard-model";

const oc: WizardContext = { rebreather: false, hasBackGas: true, planMaxDepthM: 60, usedColors: ["#4a9eca"], bottomGasO2: 21 };
const ccr: WizardContext = { rebreather: true, hasBackGas: false, planMaxDepthM: 60, usedColors: [], bottomGasO2: null };

describe("mix labels", () => {
  it.each([
    [18, 45, "TMX 18/45", "TMX 18/45"],
    [21, 0, "Air", "Air"],
    [100, 0, "O₂", "O₂"],
    [32.4, 0, "Nitrox 32", "EAN32"],
    [50, 0, "Nitrox 50", "EAN50"],
  ])("%s/%s reads %s on the card and %s as a name", (o2, he, card, name) => {
    expect(cardMixLabel(o2, he)).toBe(card);
    expect(automaticMixName(o2, he)).toBe(name);
  });
});

describe("mount and role rules", () => {
  it("raises a side mount to at least two cylinders and keeps a third", () => {
    const back = { ...newGasForm({ ...oc, hasBackGas: false }), quantity: 1 };
    expect(back.mount).toBe("back");
    expect(changeMount(back, "sidemount", false).quantity).toBe(2);
    expect(changeMount({ ...back, quantity: 3 }, "sidemount", false).quantity).toBe(3);
  });

  it("starts a new gas on its plan's mount and offers the plan's mounts", () => {
    expect(newGasForm(oc)).toMatchObject({ mount: "sling", tankSize: 11.1, quantity: 1, workingPressure: 200, o2: 21, he: 0, targetDepth: 60, color: "#64c88c" });
    expect(newGasForm(ccr)).toMatchObject({ mount: "onboard", useType: "Onboard Diluent", tankSize: 3 });
    expect(newGasForm({ ...oc, hasBackGas: false }).mount).toBe("back");
    expect(mountChoices(oc, 1).map((choice) => choice.label)).toEqual(["Stage Tank", "Drop Tank"]);
    expect(mountChoices({ ...oc, hasBackGas: false }, 2).map((choice) => choice.label)).toEqual(["Backmount Double", "Sidemount", "Stage Tank", "Drop Tank"]);
    expect(mountChoices(ccr, 1).map((choice) => choice.label)).toEqual(["Onboard", "Stage Tank", "Drop Tank"]);
  });

  it.each([
    { mount: "onboard", from: "CCR Oxygen", to: "CCR Oxygen" },
    { mount: "onboard", from: "Offboard Diluent", to: "Onboard Diluent" },
    { mount: "drop", from: "Offboard Diluent", to: "OC Bailout" },
    { mount: "sling", from: "Diluent + Bailout", to: "Diluent + Bailout" },
    { mount: "sling", from: "Onboard Diluent", to: "Offboard Diluent" },
  ] as const)("a rebreather's $from on $mount becomes $to", ({ mount, from, to }) => {
    expect(changeMount({ ...newGasForm(ccr), useType: from }, mount, true).useType).toBe(to);
  });

  it("gives a rebreather gas moved off the unit a stage cylinder, and one moved back the onboard cylinder, unless the diver typed a size", () => {
    const stage = changeMount(newGasForm(ccr), "sling", true);
    expect([stage.tankSize, stage.workingPressure]).toEqual([11.1, 207]);
    expect([changeMount(newGasForm(ccr), "drop", true).tankSize, changeMount(stage, "onboard", true).tankSize]).toEqual([11.1, 3]);
    expect(changeMount({ ...newGasForm(ccr), tankSize: 5.5 }, "sling", true).tankSize).toBe(5.5);
    expect(changeMount({ ...stage, tankSize: 7 }, "onboard", true).tankSize).toBe(7);
  });

  it("turns an open-circuit Bottom Gas carried as a stage into a Travel Gas, and back onto the back into a Bottom Gas", () => {
    const back = newGasForm({ ...oc, hasBackGas: false });
    const stage = changeMount(back, "sling", false);
    expect([stage.useType, stage.limitsOc.maxPpO2Bar]).toEqual(["Travel Gas", 1.5]);
    expect(changeMount(stage, "back", false).useType).toBe("Bottom Gas");
  });

  it.each([
    { o2: 80, role: "Deco Gas", limit: 1.6 },
    { o2: 18, role: "Travel Gas", limit: 1.5 },
  ])("a new stage at $o2 % in a plan on 21 % becomes a $role at $limit", ({ o2, role, limit }) => {
    const form = roleFromOxygen({ ...newGasForm(oc), o2 }, oc, true, false);
    expect([form.useType, form.limitsOc.maxPpO2Bar]).toEqual([role, limit]);
    const saved = finishedGas({ ...newGasForm(oc), o2 }, oc, true, false);
    expect([saved.useType, saved.limitsOc]).toEqual([role, { maxPpO2Bar: limit }]);
  });

  it("leaves a chosen role, an edited gas and a plan without bottom gas by their own rules", () => {
    const form = { ...newGasForm(oc), o2: 80, useType: "Travel Gas" as const };
    expect(roleFromOxygen(form, oc, true, true).useType).toBe("Travel Gas");
    expect(roleFromOxygen(form, oc, false, false).useType).toBe("Travel Gas");
    expect(roleFromOxygen({ ...form, o2: 18 }, { ...oc, bottomGasO2: null }, true, false).useType).toBe("Deco Gas");
  });
});

describe("steps and validity", () => {
  it("asks the limits of the circuits the gas is breathed on", () => {
    expect(wizardSteps({ useType: "Deco Gas", mount: "sling" })).toEqual(["composition", "tank", "limitsOc", "labeling", "confirm"]);
    expect(wizardSteps({ useType: "Onboard Diluent", mount: "onboard" })).toEqual(["composition", "tank", "limitsCcr", "labeling", "confirm"]);
    expect(wizardSteps({ useType: "Diluent + Bailout", mount: "sling" })).toEqual(["composition", "tank", "limitsCcr", "limitsOc", "labeling", "confirm"]);
  });

  it.each([
    [60, 50, false],
    [50, 50, true],
    [21, 0, true],
    [101, 0, false],
    [20.5, 0, false],
  ])("oxygen %s with helium %s is a valid composition: %s", (o2, he, valid) => {
    expect(compositionValid({ o2, he })).toBe(valid);
    expect(stepValid("composition", { ...newGasForm(oc), o2, he }, false)).toBe(valid);
  });

  it("says what the tank step saves", () => {
    const form = { ...newGasForm(oc), tankSize: 7, workingPressure: 200, mount: "drop" as const, useType: "Deco Gas" as const, dropDepthM: 21 };
    expect(savedAsText(form, false)).toBe("Saved as 7 L @ 200 bar · Deco Gas · dropped at 21 m");
    expect(savedAsText({ ...newGasForm({ ...oc, hasBackGas: false }), tankSize: 12, quantity: 2, workingPressure: 232 }, false)).toBe("Saved as 12 L × 2 @ 232 bar · Back Gas");
  });
});

describe("finishing", () => {
  it("normalises the role, names an unnamed gas and keeps only the breathed circuits' limits", () => {
    const form = { ...newGasForm(ccr), mount: "onboard" as const, useType: "Offboard Diluent" as const, o2: 10, he: 50, tankSize: 0, quantity: 1.6, limitsOc: { maxPpO2Bar: 1.4, switchDepthM: 30 } };
    expect(finishedGas(form, ccr, true, true)).toEqual({
      name: "TMX 10/50",
      o2: 10,
      he: 50,
      color: "#4a9eca",
      cylinders: { count: 2, mount: "onboard", workingPressureBar: 200 },
      useType: "Onboard Diluent",
      limitsCcr: { maxPpO2Bar: 1.1 },
    });
  });

  it("saves a one-circuit gas's switch depth, a drop depth only on a drop tank, and oxygen at 1.6 on the loop", () => {
    const deco = { ...newGasForm(oc), o2: 50, name: "", useType: "Deco Gas" as const, limitsOc: { maxPpO2Bar: 1.6, switchDepthM: 21 }, dropDepthM: 30 };
    expect(finishedGas(deco, oc, false, true)).toMatchObject({ name: "EAN50", switchDepth: 21, limitsOc: { maxPpO2Bar: 1.6, switchDepthM: 21 } });
    expect(finishedGas(deco, oc, false, true)).not.toHaveProperty("dropDepthM");
    expect(finishedGas({ ...deco, mount: "drop" }, oc, false, true).dropDepthM).toBe(30);
    const oxygen = { ...newGasForm(ccr), o2: 100, useType: "CCR Oxygen" as const, limitsCcr: { maxPpO2Bar: 1.2 } };
    expect(finishedGas(oxygen, ccr, true, true)).toMatchObject({ useType: "CCR Oxygen", limitsCcr: { maxPpO2Bar: 1.6 } });
  });

  it("reads an older record's limits into the form without its legacy keys on saving", () => {
    const legacy = { id: 4, name: "Nitrox 50", o2: 50, he: 0, color: "#64c88c", useType: "Deco Gas", tankSize: 7, quantity: 1, workingPressure: 200, cylinderType: "Stage", ocMaxPpO2: 1.5, switchDepth: 21 } as PlanGasMix;
    const form = formOfGas(legacy, oc);
    expect(form).toMatchObject({ tankSize: 7, quantity: 1, workingPressure: 200, mount: "sling", limitsOc: { maxPpO2Bar: 1.5, switchDepthM: 21 } });
    const saved = finishedGas(form, oc, false, false);
    for (const key of ["ocMaxPpO2", "tankSize", "quantity", "workingPressure", "cylinderType", "maxPpO2"]) expect(saved).not.toHaveProperty(key);
  });
});
