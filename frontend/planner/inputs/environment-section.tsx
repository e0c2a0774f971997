// Where the dive happens: water type and altitude.
import { NumberField, SegmentedControl } from "../../common-ui";
import { FieldGroup, ReadOnlyNotice, ReadOnlyRows, useConfig, usePlanInputs } from "./section-kit";

export function waterTypeLabel(waterType: string): string {
  return waterType === "fresh" ? "Fresh water" : "Salt water";
}

export function EnvironmentSection() {
  const [config, update] = useConfig();
  const { readOnly, readOnlyNotice } = usePlanInputs();
  if (readOnly) {
    return (
      <div className="plan-section-stack">
        <ReadOnlyNotice text={readOnlyNotice} />
        <ReadOnlyRows
          rows={[
            { label: "Water Type", value: waterTypeLabel(config.waterType) },
            { label: "Altitude", value: `${config.altitude} m` },
          ]}
        />
      </div>
    );
  }
  return (
    <FieldGroup>
      <div className="plan-switch">
        <span className="plan-switch__label">Water Type</span>
        <SegmentedControl
          label="Water Type"
          value={config.waterType === "fresh" ? "fresh" : "salt"}
          options={[
            { value: "salt", label: "Salt water" },
            { value: "fresh", label: "Fresh water" },
          ]}
          onChange={(waterType) => update({ waterType })}
        />
      </div>
      <NumberField label="Altitude (m)" unit="m" integer value={config.altitude} onCommit={(altitude) => update({ altitude })} />
    </FieldGroup>
  );
}
